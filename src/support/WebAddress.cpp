/*
 * Splits absolute URLs by hand into a lower-cased scheme, host and port and builds comparisons on
 * those parts. parse returns nothing instead of throwing; sameOrigin compares the origin strings
 * of two parses, and the loopback and cookie-domain tests work on host text alone.
 */
#include "support/WebAddress.h"

#include "support/Text.h"

namespace quizdeck::support {

std::optional<WebAddress> WebAddress::parse(std::string_view url) {
  const auto schemeEnd = url.find("://");
  // schemeEnd == 0 rejects an address such as "://host" with an empty scheme.
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
  WebAddress address;
  address.scheme = toLower(url.substr(0, schemeEnd));
  for (char c : address.scheme) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return std::nullopt;
  }
  const std::size_t hostStart = schemeEnd + 3;
  // The authority ends at the first path, query or fragment delimiter, or at the end of the text.
  std::size_t hostEnd = url.find_first_of("/?#", hostStart);
  if (hostEnd == std::string_view::npos) hostEnd = url.size();
  std::string authority = toLower(url.substr(hostStart, hostEnd - hostStart));
  // Credentials before "@" are no part of the origin.
  if (const auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  // "[::1]:8080" gives host "::1" and port "8080"; any byte other than ':' after the closing
  // bracket rejects the address.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    address.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') return std::nullopt;
      address.port = authority.substr(close + 2);
    }
  } else {
    // With no colon, colon is npos, so the substr keeps the whole authority as host and the port
    // stays empty.
    const auto colon = authority.rfind(':');
    address.host = authority.substr(0, colon);
    if (colon != std::string::npos) address.port = authority.substr(colon + 1);
  }
  if (address.host.empty()) return std::nullopt;
  // Only http and https get a default; another scheme without a port keeps it empty and its origin
  // ends in ":".
  if (address.port.empty()) address.port = address.scheme == "https" ? "443" : address.scheme == "http" ? "80" : "";
  return address;
}

std::string WebAddress::origin() const {
  // Only an IPv6 host can contain ':' here, since a port was split off, so brackets are restored
  // for it.
  const std::string shownHost = host.find(':') != std::string::npos ? "[" + host + "]" : host;
  return scheme + "://" + shownHost + ":" + port;
}

bool WebAddress::isLoopback() const {
  if (host == "localhost" || host.ends_with(".localhost") || host == "::1") return true;
  // 127.0.0.0/8, written as a dotted quad.
  if (!host.starts_with("127.")) return false;
  int parts = 1;
  for (char c : host) {
    if (c == '.') ++parts;
    else if (c < '0' || c > '9') return false;
  }
  return parts == 4;
}

bool sameOrigin(std::string_view a, std::string_view b) {
  const auto first = WebAddress::parse(a);
  const auto second = WebAddress::parse(b);
  return first && second && first->origin() == second->origin();
}

bool hostInDomain(std::string_view host, std::string_view domain) {
  std::string d = toLower(domain);
  if (!d.empty() && d.front() == '.') d.erase(0, 1);
  const std::string h = toLower(host);
  if (d.empty() || h.empty()) return false;
  // An address in numbers has no parent domains.
  const bool numeric = h.find_first_not_of("0123456789.") == std::string::npos || h.find(':') != std::string::npos;
  if (numeric) return h == d;
  // The byte before the suffix must be a dot: "a.example.com" lies in "example.com",
  // "badexample.com" does not.
  return h == d || (h.size() > d.size() && h.ends_with(d) && h[h.size() - d.size() - 1] == '.');
}

}  // namespace quizdeck::support
