/*
 * Keeps cookies in one insertion-ordered vector guarded by mutex_, turns Set-Cookie values into
 * cookies checked against the responding URL, and picks the cookies a URL should send back. Each
 * change gathers CookieChange records under mutex_ and hands them to notify() only after releasing
 * it, so observers may call back into the jar. Expiry is judged against the injected clock at
 * every read; expired cookies stay stored until eviction or a delete removes them. Domain cookies
 * carry a leading dot, host-only cookies none.
 */
#include "platform/CookieJar.h"

#include <libpsl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <string_view>
#include <thread>

namespace quizdeck::platform {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

struct ParsedUrl {
  bool secure = false;
  std::string host;  // lower case, no port
  std::string path;  // starts with "/", no query or fragment
};

std::optional<ParsedUrl> parseUrl(const std::string& url) {
  const auto schemeEnd = url.find("://");
  if (schemeEnd == std::string::npos) return std::nullopt;
  const std::string scheme = lower(url.substr(0, schemeEnd));
  if (scheme != "http" && scheme != "https") return std::nullopt;
  ParsedUrl parsed;
  parsed.secure = scheme == "https";
  const std::size_t authorityStart = schemeEnd + 3;
  std::size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  if (authorityEnd == std::string::npos) authorityEnd = url.size();
  std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    parsed.host = lower(authority.substr(0, close + 1));
  } else {
    parsed.host = lower(authority.substr(0, authority.find(':')));
  }
  if (parsed.host.empty()) return std::nullopt;
  std::size_t pathEnd = url.find_first_of("?#", authorityEnd);
  if (pathEnd == std::string::npos) pathEnd = url.size();
  parsed.path = url.substr(authorityEnd, pathEnd - authorityEnd);
  if (parsed.path.empty() || parsed.path.front() != '/') parsed.path = "/";
  return parsed;
}

bool isIpAddress(const std::string& host) {
  if (!host.empty() && host.front() == '[') return true;
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isdigit(c) || c == '.';
  });
}

// Whether `host` belongs to the cookie domain `domain` (without leading dot).
bool domainMatches(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  if (isIpAddress(host)) return false;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// Cookie path "/a" covers "/a" and "/a/b" but not "/ab"; "/a/" covers "/a/b". cookiePath must not
// be empty, as stored paths never are.
bool pathMatches(const std::string& requestPath, const std::string& cookiePath) {
  if (requestPath == cookiePath) return true;
  if (!requestPath.starts_with(cookiePath)) return false;
  return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

// "/a/b" gives "/a"; "/a" and "/" give "/".
std::string defaultPath(const std::string& requestPath) {
  const auto slash = requestPath.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return requestPath.substr(0, slash);
}

// A cookie date in any of the forms servers send ("Wed, 09 Jun 2021
// 10:18:14 GMT", "Wednesday, 09-Jun-21 10:18:14 GMT", asctime), read the
// tolerant way browsers do. Seconds since 1970, absent when unreadable.
std::optional<double> parseCookieDate(std::string_view text) {
  static const char* months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                 "jul", "aug", "sep", "oct", "nov", "dec"};
  int hour = -1, minute = -1, second = -1, day = -1, month = -1, year = -1;
  std::size_t i = 0;
  // Tokens are runs of letters, digits and ':', and each fills the first empty field it fits: an
  // h:m:s token the time, a number of one or two digits the day, then one of two or four digits
  // the year, a word starting with a month's three letters the month. "Wed, 09 Jun 2021 10:18:14
  // GMT" gives day 9, month 5, year 2021; "Wed" and "GMT" fit nothing.
  while (i < text.size()) {
    while (i < text.size() && !std::isalnum(static_cast<unsigned char>(text[i])) && text[i] != ':') ++i;
    std::size_t j = i;
    while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == ':')) ++j;
    const std::string token(text.substr(i, j - i));
    i = j;
    if (token.empty()) continue;
    if (hour < 0 && token.find(':') != std::string::npos) {
      int h = 0, m = 0, s = 0;
      if (std::sscanf(token.c_str(), "%d:%d:%d", &h, &m, &s) == 3) {
        hour = h, minute = m, second = s;
        continue;
      }
    }
    if (std::isdigit(static_cast<unsigned char>(token[0]))) {
      const int value = std::atoi(token.c_str());
      if (day < 0 && token.size() <= 2) {
        day = value;
      } else if (year < 0 && (token.size() == 2 || token.size() == 4)) {
        year = value;
      }
      continue;
    }
    if (month < 0 && token.size() >= 3) {
      const std::string prefix = lower(token.substr(0, 3));
      for (int m = 0; m < 12; ++m) {
        if (prefix == months[m]) month = m;
      }
    }
  }
  if (hour < 0 || day < 1 || day > 31 || month < 0 || year < 0) return std::nullopt;
  // Two-digit years pivot at 70: "21" becomes 2021, "98" becomes 1998.
  if (year < 70) year += 2000;
  else if (year < 100) year += 1900;
  if (year < 1601 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  // Days since 1970 of a civil date (proleptic Gregorian).
  const int y = month < 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int mp = (month + 10) % 12;
  const int doy = (153 * mp + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const double days = era * 146097.0 + doe - 719468.0;
  return days * 86400.0 + hour * 3600.0 + minute * 60.0 + second;
}

}  // namespace

// One registered observer and the calls of it now running.
struct CookieJar::ObserverEntry {
  ObserverId id = 0;
  Observer fn;
  std::mutex mutex;
  std::condition_variable idle;
  bool removed = false;
  // A thread repeats here when an observer's call leads to another notify on that thread;
  // removeObserver waits until only its own thread is left.
  std::vector<std::thread::id> running;  // one entry per call in progress
};

// After stripping dots and lowercasing: empty is a suffix, an address never is, a single label
// always is, and other names are looked up in libpsl's built-in list, counting as no suffix when
// that list is unavailable.
bool CookieJar::isPublicSuffix(std::string_view domain) {
  while (!domain.empty() && domain.front() == '.') domain.remove_prefix(1);
  if (domain.empty()) return true;
  const std::string name = lower(domain);
  if (isIpAddress(name)) return false;
  // A bare name ("com", "localhost") is shared by everything below it.
  if (name.find('.') == std::string::npos) return true;
  static const psl_ctx_t* list = psl_builtin();
  if (!list) return false;
  return psl_is_public_suffix2(list, name.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

// The domain compares without case but keeps its leading dot, so a host-only and a domain cookie
// of one name are distinct.
bool Cookie::sameIdentity(const Cookie& other) const {
  return name == other.name && lower(domain) == lower(other.domain) && path == other.path;
}

CookieJar::CookieJar(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

// No expiry means a session cookie that never expires here; an expiry equal to now already counts
// as past.
bool CookieJar::isExpired(const Cookie& cookie, double now) const {
  return cookie.expires && *cookie.expires <= now;
}

// Called under mutex_ before appending a cookie for `domain` (lowercase, no leading dot). Drops
// every expired cookie, then the earliest-inserted cookie of that domain if it has
// kMaxCookiesPerDomain (host-only and domain cookies count together), then the earliest-inserted
// of all if the jar holds kMaxCookies, reporting each as Deleted.
void CookieJar::evictForNewCookie(const std::string& domain, const void* source,
                                  std::vector<CookieChange>& changes) {
  const double now = clock_->now();
  for (auto it = cookies_.begin(); it != cookies_.end();) {
    if (isExpired(*it, now)) {
      changes.push_back({CookieChange::Kind::Deleted, *it, source});
      it = cookies_.erase(it);
    } else {
      ++it;
    }
  }
  auto key = [](const Cookie& c) {
    std::string d = lower(c.domain);
    while (!d.empty() && d.front() == '.') d.erase(0, 1);
    return d;
  };
  const auto sameDomain = [&](const Cookie& c) { return key(c) == domain; };
  if (static_cast<std::size_t>(std::count_if(cookies_.begin(), cookies_.end(), sameDomain)) >=
      kMaxCookiesPerDomain) {
    const auto oldest = std::find_if(cookies_.begin(), cookies_.end(), sameDomain);
    changes.push_back({CookieChange::Kind::Deleted, *oldest, source});
    cookies_.erase(oldest);
  }
  if (cookies_.size() >= kMaxCookies) {
    changes.push_back({CookieChange::Kind::Deleted, cookies_.front(), source});
    cookies_.erase(cookies_.begin());
  }
}

// Ignores cookies without name or domain, with name and value over kMaxCookieBytes, or with a
// domain on a public suffix. An already expired cookie stores nothing and deletes the stored one
// of its identity, so Max-Age=0 removes a cookie; a match is replaced in place and keeps its
// position; anything else is appended after eviction.
void CookieJar::setCookie(const Cookie& cookie, const void* source) {
  if (cookie.name.empty() || cookie.domain.empty()) return;
  if (cookie.name.size() + cookie.value.size() > kMaxCookieBytes) return;
  // A domain cookie for a public suffix would go to every site under it.
  if (cookie.domain.front() == '.' && isPublicSuffix(cookie.domain)) return;
  Cookie stored = cookie;
  // pathMatches reads a stored path's last byte, so it must not be empty.
  if (stored.path.empty()) stored.path = "/";
  std::vector<CookieChange> changes;
  {
    std::lock_guard lock(mutex_);
    auto existing = std::find_if(cookies_.begin(), cookies_.end(),
                                 [&](const Cookie& c) { return c.sameIdentity(stored); });
    if (isExpired(stored, clock_->now())) {
      if (existing != cookies_.end()) {
        changes.push_back({CookieChange::Kind::Deleted, *existing, source});
        cookies_.erase(existing);
      }
    } else if (existing != cookies_.end()) {
      *existing = stored;
      changes.push_back({CookieChange::Kind::Set, stored, source});
    } else {
      std::string domain = lower(stored.domain);
      while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
      evictForNewCookie(domain, source, changes);
      cookies_.push_back(stored);
      changes.push_back({CookieChange::Kind::Set, stored, source});
    }
  }
  notify(changes);
}

std::vector<Cookie> CookieJar::cookies() const {
  std::lock_guard lock(mutex_);
  const double now = clock_->now();
  std::vector<Cookie> live;
  for (const Cookie& c : cookies_) {
    if (!isExpired(c, now)) live.push_back(c);
  }
  return live;
}

// A cookie is sent when it is live, not secure or the URL is https, its domain fits the host (a
// leading dot admits subdomains) and its path covers the request path. The stable sort puts longer
// paths first and keeps insertion order among equal lengths.
std::vector<Cookie> CookieJar::cookiesForUrl(const std::string& url) const {
  const auto parsed = parseUrl(url);
  if (!parsed) return {};
  std::vector<Cookie> matching;
  {
    std::lock_guard lock(mutex_);
    const double now = clock_->now();
    for (const Cookie& c : cookies_) {
      if (isExpired(c, now)) continue;
      if (c.secure && !parsed->secure) continue;
      const std::string domain = lower(c.domain);
      const bool domainCookie = domain.front() == '.';
      const bool hostOk = domainCookie ? domainMatches(parsed->host, domain.substr(1))
                                       : parsed->host == domain;
      if (!hostOk || !pathMatches(parsed->path, c.path)) continue;
      matching.push_back(c);
    }
  }
  std::stable_sort(matching.begin(), matching.end(), [](const Cookie& a, const Cookie& b) {
    return a.path.size() > b.path.size();
  });
  return matching;
}

// "a=1; b=2" in cookiesForUrl's order; empty when nothing matches.
std::string CookieJar::cookieHeaderForUrl(const std::string& url) const {
  std::string header;
  for (const Cookie& c : cookiesForUrl(url)) {
    if (!header.empty()) header += "; ";
    header += c.name + "=" + c.value;
  }
  return header;
}

// Matches by identity only, ignoring value and expiry; false and no notification when nothing
// matches.
bool CookieJar::deleteCookie(const Cookie& cookie, const void* source) {
  std::vector<CookieChange> changes;
  {
    std::lock_guard lock(mutex_);
    auto existing = std::find_if(cookies_.begin(), cookies_.end(),
                                 [&](const Cookie& c) { return c.sameIdentity(cookie); });
    if (existing == cookies_.end()) return false;
    changes.push_back({CookieChange::Kind::Deleted, *existing, source});
    cookies_.erase(existing);
  }
  notify(changes);
  return true;
}

// Expired cookies are reported as Deleted too.
void CookieJar::deleteAll(const void* source) {
  std::vector<CookieChange> changes;
  {
    std::lock_guard lock(mutex_);
    for (const Cookie& c : cookies_) changes.push_back({CookieChange::Kind::Deleted, c, source});
    cookies_.clear();
  }
  notify(changes);
}

std::optional<Cookie> CookieJar::parseSetCookie(const std::string& url, const std::string& value) const {
  const auto parsed = parseUrl(url);
  if (!parsed) return std::nullopt;
  std::string_view rest(value);
  const auto semicolon = rest.find(';');
  const std::string_view pair = trim(rest.substr(0, semicolon));
  const auto equals = pair.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  Cookie cookie;
  cookie.name = std::string(trim(pair.substr(0, equals)));
  cookie.value = std::string(trim(pair.substr(equals + 1)));
  if (cookie.name.empty()) return std::nullopt;
  if (cookie.value.size() >= 2 && cookie.value.front() == '"' && cookie.value.back() == '"') {
    cookie.value = cookie.value.substr(1, cookie.value.size() - 2);
  }
  cookie.domain = parsed->host;
  cookie.path = defaultPath(parsed->path);

  std::optional<double> maxAgeExpiry;
  std::optional<double> dateExpiry;
  rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
  while (!rest.empty()) {
    const auto next = rest.find(';');
    const std::string_view attribute = trim(rest.substr(0, next));
    rest = next == std::string_view::npos ? std::string_view{} : rest.substr(next + 1);
    const auto eq = attribute.find('=');
    const std::string key = lower(trim(attribute.substr(0, eq)));
    const std::string attributeValue =
        eq == std::string_view::npos ? std::string() : std::string(trim(attribute.substr(eq + 1)));
    if (key == "domain") {
      std::string domain = lower(attributeValue);
      while (!domain.empty() && domain.front() == '.') domain.erase(0, 1);
      if (domain.empty()) continue;
      // A server may set cookies only for its own domain and its parents,
      // and not for a public suffix above it; a public suffix that is the
      // host itself only makes a host-only cookie.
      if (!domainMatches(parsed->host, domain)) return std::nullopt;
      if (isPublicSuffix(domain)) {
        if (domain != parsed->host) return std::nullopt;
        cookie.domain = domain;
        continue;
      }
      // An address gets no dot, so it matches only itself.
      cookie.domain = isIpAddress(domain) ? domain : "." + domain;
    } else if (key == "path") {
      if (!attributeValue.empty() && attributeValue.front() == '/') cookie.path = attributeValue;
    } else if (key == "expires") {
      // An unreadable date clears an earlier Expires rather than keeping it.
      dateExpiry = parseCookieDate(attributeValue);
    } else if (key == "max-age") {
      char* end = nullptr;
      const long long seconds = std::strtoll(attributeValue.c_str(), &end, 10);
      // Only a whole number counts, so "60s" is ignored; zero or below sets expiry 0, already
      // past, and setCookie then treats the cookie as a delete.
      if (!attributeValue.empty() && end && *end == '\0') {
        maxAgeExpiry = seconds <= 0 ? 0.0 : clock_->now() + static_cast<double>(seconds);
      }
    } else if (key == "secure") {
      cookie.secure = true;
    } else if (key == "httponly") {
      cookie.httpOnly = true;
    }
  }
  // Max-Age wins over Expires.
  cookie.expires = maxAgeExpiry ? maxAgeExpiry : dateExpiry;
  return cookie;
}

// Each value is parsed and stored on its own; refused or unparseable ones are skipped.
void CookieJar::setCookiesFromResponse(const std::string& url, const std::vector<std::string>& setCookieValues,
                                       const void* source) {
  for (const std::string& value : setCookieValues) {
    if (auto cookie = parseSetCookie(url, value)) setCookie(*cookie, source);
  }
}

CookieJar::ObserverId CookieJar::addObserver(Observer observer) {
  auto entry = std::make_shared<ObserverEntry>();
  entry->fn = std::move(observer);
  std::lock_guard lock(observerMutex_);
  entry->id = nextObserverId_++;
  observers_.push_back(entry);
  return entry->id;
}

// An unknown id does nothing. After removed is set no new call starts, and the wait lasts until
// calls on other threads have finished. A call on this thread, a removal from inside the observer,
// is not waited for, as it cannot finish first.
void CookieJar::removeObserver(ObserverId id) {
  std::shared_ptr<ObserverEntry> entry;
  {
    std::lock_guard lock(observerMutex_);
    const auto it = std::find_if(observers_.begin(), observers_.end(), [id](const auto& e) { return e->id == id; });
    if (it == observers_.end()) return;
    entry = *it;
    observers_.erase(it);
  }
  // Wait for the calls on other threads; one on this thread is the caller.
  const auto self = std::this_thread::get_id();
  std::unique_lock lock(entry->mutex);
  entry->removed = true;
  entry->idle.wait(lock, [&] {
    return std::all_of(entry->running.begin(), entry->running.end(), [&](const auto& t) { return t == self; });
  });
}

// Each change takes a fresh snapshot, so an observer added during an earlier change gets the later
// ones. Checking removed and recording the call happen under one lock, so removeObserver either
// waits for the call or the call is skipped.
void CookieJar::notify(const std::vector<CookieChange>& changes) {
  if (changes.empty()) return;
  // Observers run without the jar's lock held, so one may add or remove
  // observers; one removed meanwhile is not called again.
  const auto self = std::this_thread::get_id();
  for (const CookieChange& change : changes) {
    std::vector<std::shared_ptr<ObserverEntry>> snapshot;
    {
      std::lock_guard lock(observerMutex_);
      snapshot = observers_;
    }
    for (const auto& entry : snapshot) {
      {
        std::lock_guard lock(entry->mutex);
        if (entry->removed) continue;
        entry->running.push_back(self);
      }
      entry->fn(change);
      {
        std::lock_guard lock(entry->mutex);
        // Erases one entry for this thread, leaving those of outer calls on it.
        entry->running.erase(std::find(entry->running.begin(), entry->running.end(), self));
      }
      entry->idle.notify_all();
    }
  }
}

}  // namespace quizdeck::platform
