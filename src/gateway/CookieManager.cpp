/*
 * Keeps a copy of the shared cookie jar in the preferences store and puts it back, and also
 * exchanges cookies with the sign-on library in a second JSON form. archiveOf and cookieOfArchive
 * convert between a cookie and an archive object. saveCookie writes the whole jar under
 * kArchiveKey, and setCookie reads it back through archiveText, which accepts the value stored as
 * a string or as bytes. decodeCookieAndSet always clears the jar and the archive with deleteCookie
 * first and ends with saveCookie, so afterwards the stored archive matches whatever ended up in
 * the jar.
 */
#include "gateway/CookieManager.h"

#include <nlohmann/json.hpp>

#include "gateway/Base64codeFunc.h"
#include "platform/CookieJar.h"
#include "platform/Platform.h"
#include "support/JsonReader.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

using nlohmann::json;

json archiveOf(const platform::Cookie& cookie) {
  json object = {{"name", cookie.name},       {"value", cookie.value},
                 {"domain", cookie.domain},   {"path", cookie.path},
                 {"secure", cookie.secure},   {"httpOnly", cookie.httpOnly}};
  // A cookie without an expiry is archived with a JSON null, which cookieOfArchive reads back as
  // no expiry because null is not a number.
  object["expires"] = cookie.expires ? json(*cookie.expires) : json(nullptr);
  return object;
}

std::optional<platform::Cookie> cookieOfArchive(const json& object) {
  if (!object.is_object()) return std::nullopt;
  auto text = [&](const char* key) {
    const auto it = object.find(key);
    // A key that is missing or not a JSON string reads as empty text, so a value of the wrong type
    // counts the same as an absent one.
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto flag = [&](const char* key) {
    const auto it = object.find(key);
    // A flag is true only when it is present as a JSON boolean true; the text "true" or the number
    // 1 both give false.
    return it != object.end() && it->is_boolean() && it->get<bool>();
  };
  platform::Cookie cookie;
  cookie.name = text("name");
  cookie.value = text("value");
  cookie.domain = text("domain");
  cookie.path = text("path");
  // An archived empty or missing path falls back to "/".
  if (cookie.path.empty()) cookie.path = "/";
  const auto expires = object.find("expires");
  if (expires != object.end() && expires->is_number()) cookie.expires = expires->get<double>();
  cookie.secure = flag("secure");
  cookie.httpOnly = flag("httpOnly");
  // An object without a name or a domain gives no cookie; setCookie skips it and still restores
  // the others.
  if (cookie.name.empty() || cookie.domain.empty()) return std::nullopt;
  return cookie;
}

std::optional<std::string> archiveText() {
  auto& prefs = platform::preferences();
  // The string form is tried first, and the bytes form only when no string is stored under the
  // key.
  if (auto text = prefs.stringForKey(CookieManager::kArchiveKey)) return text;
  // Accept the archive stored as bytes as well.
  if (auto data = prefs.dataForKey(CookieManager::kArchiveKey)) {
    return std::string(data->begin(), data->end());
  }
  return std::nullopt;
}

}  // namespace

bool CookieManager::saveCookie() {
  json list = json::array();
  for (const auto& cookie : platform::cookieJar().cookies()) list.push_back(archiveOf(cookie));
  std::string text;
  try {
    // dump with the default strict handler throws on bytes that are not valid UTF-8. The fallback
    // replaces them so that the archive is still written, although the affected values change.
    text = list.dump();
  } catch (const json::exception& e) {
    // A cookie value that is not UTF-8 cannot be written as JSON text.
    text = list.dump(-1, ' ', false, json::error_handler_t::replace);
    log::debug("LoginCookie: a cookie is not UTF-8 text: {}", e.what());
  }
  auto& prefs = platform::preferences();
  prefs.setValue(kArchiveKey, text);
  // The result of the flush is the only failure that reaches the caller.
  return prefs.synchronize();
}

void CookieManager::setCookie() {
  const auto text = archiveText();
  if (!text) return;
  // A text that does not parse comes back as a discarded value, so the next check catches it
  // instead of an exception.
  const json list = support::JsonReader::parse(*text);
  if (list.is_discarded()) {
    log::debug("LoginCookie cannot be read: not JSON");
    return;
  }
  if (!list.is_array()) {
    log::debug("LoginCookie cannot be read: not a list");
    return;
  }
  auto& jar = platform::cookieJar();
  for (const auto& object : list) {
    if (auto cookie = cookieOfArchive(object)) jar.setCookie(*cookie);
  }
}

void CookieManager::deleteCookie() {
  platform::cookieJar().deleteAll();
  auto& prefs = platform::preferences();
  prefs.removeObjectForKey(kArchiveKey);
  prefs.synchronize();
}

std::optional<std::string> CookieManager::getCookieString() {
  json list = json::array();
  for (const auto& cookie : platform::cookieJar().cookies()) {
    // Only these four properties are exported, so cookies that come back through
    // decodeCookieAndSet have no expiry and neither flag set.
    list.push_back({{"NSHTTPCookieDomain", cookie.domain},
                    {"NSHTTPCookieName", cookie.name},
                    {"NSHTTPCookieValue", cookie.value},
                    {"NSHTTPCookiePath", cookie.path}});
  }
  try {
    // An indent of 2 gives pretty-printed text. The strict UTF-8 handler throws on a value that is
    // not UTF-8, and that case returns nothing.
    return list.dump(2);
  } catch (const json::exception&) {
    log::debug("错误");
    return std::nullopt;
  }
}

void CookieManager::decodeCookieAndSet(const std::string& text) {
  // The jar is cleared before any decoding, so a text that cannot be decoded or read leaves no
  // cookies behind.
  deleteCookie();
  const auto decoded = Base64codeFunc::textFromBase64String(text);
  // The list starts as JSON null, so each failure path below skips the array loop.
  json list;
  if (decoded) {
    list = support::JsonReader::parse(*decoded);
    if (list.is_discarded()) log::debug("cookie text cannot be read: not JSON");
  } else {
    log::debug("cookie text cannot be decoded");
  }
  if (list.is_array()) {
    auto& jar = platform::cookieJar();
    for (const auto& object : list) {
      if (!object.is_object()) continue;
      auto field = [&](const char* key) {
        const auto it = object.find(key);
        return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
      };
      platform::Cookie cookie;
      cookie.name = field("NSHTTPCookieName");
      cookie.value = field("NSHTTPCookieValue");
      cookie.path = field("NSHTTPCookiePath");
      cookie.domain = field("NSHTTPCookieDomain");
      // A cookie needs a name and a domain; the jar ignores the others.
      if (cookie.name.empty() || cookie.domain.empty()) continue;
      // The "/" default is applied only after the name and domain check has accepted the cookie.
      if (cookie.path.empty()) cookie.path = "/";
      jar.setCookie(cookie);
    }
  }
  // This runs on every path, so a failed import stores an empty array "[]" rather than leaving the
  // key absent.
  saveCookie();
}

}  // namespace quizdeck
