#pragma once
// CookieManager: class operations on the application's shared cookie jar
// (platform::cookieJar()) that keep a copy of the web cookies in the
// preferences store and clear them.
//
// The copy lives under "LoginCookie" as a text: a JSON array with one object
// per cookie, {"name","value","domain","path","expires" (seconds since 1970,
// or null for a session cookie),"secure","httpOnly"}, in the jar's order.
// The client itself uses saveCookie and deleteCookie; the other three are
// the sign-on library's cookie export and import. Main thread only.

#include <optional>
#include <string>

namespace quizdeck {

class CookieManager final {
 public:
  CookieManager() = delete;

  // Archives every cookie of the jar into "LoginCookie" and flushes the
  // preferences. Returns what the flush reported.
  static bool saveCookie();
  // Puts every cookie archived under "LoginCookie" back into the jar (a
  // cookie already there with the same name, domain and path is replaced).
  // Does nothing when the key is absent; an archive that cannot be read is
  // logged and changes nothing.
  static void setCookie();
  // Deletes every cookie from the jar, removes "LoginCookie" and flushes the
  // preferences.
  static void deleteCookie();
  // Every cookie as pretty-printed JSON: an array of objects with
  // "NSHTTPCookieDomain", "NSHTTPCookieName", "NSHTTPCookieValue" and
  // "NSHTTPCookiePath". Absent (and "错误" logged) when the cookies cannot be
  // written as JSON.
  static std::optional<std::string> getCookieString();
  // Replaces every cookie with those of `text`: deleteCookie, then `text` is
  // decoded (DES and Base64, Base64codeFunc::textFromBase64String) and read as
  // an array of objects in the getCookieString form; each object with a name
  // and a domain becomes a cookie (absent properties as empty text). Finally
  // saveCookie. Text that cannot be decoded or read leaves the jar empty.
  static void decodeCookieAndSet(const std::string& text);

  static constexpr const char* kArchiveKey = "LoginCookie";
};

}  // namespace quizdeck
