#pragma once
// The one cookie jar of the application: every HTTP request takes its cookies
// from here and stores the cookies of its responses here, and the web view
// bridge mirrors the web engine's cookie store into it both ways. It is the
// single source of truth for cookies; nothing else keeps a copy.
//
// Thread-safe: the HTTP queue reads and writes it on its own thread while the
// main thread and the web view bridge use it. Expiry is judged with the Clock
// given at construction (the virtual clock in tests).
//
// Matching follows the browser rules: a cookie whose domain starts with "."
// (set with a Domain attribute) goes to that domain and its subdomains; one
// without the dot (host-only) goes to exactly that host. A cookie goes to a
// path when its path is the request path or a directory prefix of it, and a
// secure cookie goes only over https. Expired cookies are never returned.
//
// No cookie is kept for a public suffix (".com", ".com.cn", ".github.io":
// libpsl's list), so no site can plant a cookie for every other site under
// it. The jar is bounded: at most kMaxCookiesPerDomain per domain and
// kMaxCookies in all, the oldest stored going first when a new one arrives;
// a cookie whose name and value exceed kMaxCookieBytes is refused.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"

namespace quizdeck::platform {

struct Cookie {
  std::string name;
  std::string value;
  // ".example.org" for a domain cookie, "example.org" for a host-only one.
  std::string domain;
  std::string path = "/";
  // Seconds since 1970; absent for a session cookie (kept until deleted).
  std::optional<double> expires;
  bool secure = false;
  bool httpOnly = false;

  // Name, domain (case-insensitive) and path identify a cookie: setting a
  // cookie with the same three replaces the stored one.
  bool sameIdentity(const Cookie& other) const;
  friend bool operator==(const Cookie&, const Cookie&) = default;
};

struct CookieChange {
  enum class Kind { Set, Deleted };
  Kind kind = Kind::Set;
  Cookie cookie;
  // The `source` given to the changing call (nullptr when none). A bridge
  // passes itself so that it can skip the echo of its own changes.
  const void* source = nullptr;
};

class CookieJar final {
 public:
  using Observer = std::function<void(const CookieChange&)>;
  using ObserverId = std::uint64_t;

  static constexpr std::size_t kMaxCookiesPerDomain = 50;
  static constexpr std::size_t kMaxCookies = 1000;
  static constexpr std::size_t kMaxCookieBytes = 4096;

  // Whether cookies for `domain` (lower case, with or without a leading dot)
  // would reach sites of different owners: a public suffix or a bare
  // top-level name.
  static bool isPublicSuffix(std::string_view domain);

  explicit CookieJar(std::shared_ptr<const Clock> clock);
  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

  // Stores the cookie, replacing one with the same identity (which keeps its
  // place in the order). A cookie whose expiry has passed deletes the stored
  // one instead. A cookie without name or domain, for a public suffix, or
  // too large is ignored. A new cookie over the bounds pushes the oldest of
  // its domain (or of the jar) out, with a Deleted change.
  void setCookie(const Cookie& cookie, const void* source = nullptr);
  // Every live cookie, in the order first stored.
  std::vector<Cookie> cookies() const;
  // The live cookies to send with a request to `url` (absolute http or https
  // address): longer paths first, then in the order stored. Empty for an
  // address that cannot be parsed.
  std::vector<Cookie> cookiesForUrl(const std::string& url) const;
  // The Cookie header value for `url` ("a=1; b=2"); empty when none.
  std::string cookieHeaderForUrl(const std::string& url) const;
  // Removes the stored cookie with the same identity. Returns false when
  // there was none.
  bool deleteCookie(const Cookie& cookie, const void* source = nullptr);
  // Removes every cookie (one Deleted change per cookie).
  void deleteAll(const void* source = nullptr);
  // Applies the Set-Cookie header values of a response from `url`. Values
  // that cannot be parsed, or whose Domain attribute does not cover the
  // host of `url` (a server may not set cookies for other sites), are
  // dropped. Without a Path attribute the path is the directory of `url`.
  void setCookiesFromResponse(const std::string& url, const std::vector<std::string>& setCookieValues,
                              const void* source = nullptr);
  // Parses one Set-Cookie value received from `url`; absent when the value
  // is malformed or not acceptable from that host.
  std::optional<Cookie> parseSetCookie(const std::string& url, const std::string& value) const;

  // Observers are called for every change, on the thread that made it (the
  // HTTP queue's thread for cookies set by responses: post to the main loop
  // before touching main-thread objects), after the jar's lock is released.
  // An observer must not block waiting on another thread. Once
  // removeObserver() returns, that observer is not running and is not called
  // again: removeObserver() waits for calls running on other threads to end
  // (a call on the removing thread itself, an observer removing itself, is
  // not waited for).
  ObserverId addObserver(Observer observer);
  void removeObserver(ObserverId id);

 private:
  struct ObserverEntry;
  void notify(const std::vector<CookieChange>& changes);
  bool isExpired(const Cookie& cookie, double now) const;
  // Makes room for one more cookie of `domain`; mutex_ held.
  void evictForNewCookie(const std::string& domain, const void* source, std::vector<CookieChange>& changes);

  std::shared_ptr<const Clock> clock_;
  mutable std::mutex mutex_;
  std::vector<Cookie> cookies_;
  std::mutex observerMutex_;
  std::vector<std::shared_ptr<ObserverEntry>> observers_;
  ObserverId nextObserverId_ = 1;
};

}  // namespace quizdeck::platform
