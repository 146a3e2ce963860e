#pragma once
// Token-protected addresses of the resource server: a file by its resource
// id, or an image cut to a resolution. The token is Blowfish (ECB, lowercase
// hex) of "<user>@<expiry in ms>@<resource id>" under the domain key
// ("vantor" when none is given) and stays valid for eight days from now.
// Pure functions of their inputs and the platform clock; main thread.

#include <optional>
#include <string>

namespace quizdeck {

class KELResourceToken final {
 public:
  KELResourceToken() = delete;

  static constexpr const char* kDefaultDomain = "vantor";
  // Eight days, in milliseconds.
  static constexpr long long kLifetimeMs = 691200000;

  // <baseUrl>/<creator>/<token for creator>.
  static std::string resourceUrl(const std::string& resourceId, const std::string& creator,
                                 const std::optional<std::string>& domain, const std::string& baseUrl);
  // <baseUrl>/img/<domain>/<user>/<token for user>?query_str?&... with the
  // resolution ("100x150") as given.
  static std::string imageUrl(const std::string& resourceId, const std::string& userId,
                              const std::string& resolution, const std::string& baseUrl,
                              const std::optional<std::string>& domain);
  // The resolution for a picture of that size: width below 300 → 100 wide;
  // else height below 600 → 300; else 600; the height in proportion. A
  // negative size logs "切图宽高不能小于0" and gives nothing; so does a width
  // of 0, which has no proportion.
  static std::optional<std::string> resolutionForSize(double width, double height);
};

}  // namespace quizdeck
