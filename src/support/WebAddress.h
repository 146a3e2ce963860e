#pragma once
// The parts of an absolute web address the client decides on: its scheme,
// host and port (its origin), whether the host is this machine, and whether
// a host lies inside a cookie domain.

#include <optional>
#include <string>
#include <string_view>

namespace quizdeck::support {

struct WebAddress {
  std::string scheme;  // lower case
  std::string host;    // lower case, IPv6 without brackets
  std::string port;    // the default of http (80) and https (443) filled in

  // "scheme://host:port" ("[::1]" for an IPv6 host).
  std::string origin() const;
  // localhost (and its subdomains), 127.0.0.0/8 and ::1.
  bool isLoopback() const;

  // The parts of `url` ("scheme://[user@]host[:port][/...]"); none when it
  // has no scheme or host.
  static std::optional<WebAddress> parse(std::string_view url);
};

// Whether `a` and `b` are absolute addresses of the same origin.
bool sameOrigin(std::string_view a, std::string_view b);

// Whether `host` is `domain` or lies under it (a cookie's domain, with or
// without its leading dot; compared without case).
bool hostInDomain(std::string_view host, std::string_view domain);

}  // namespace quizdeck::support
