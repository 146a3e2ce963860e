/*
 * Builds resource-server addresses whose last token segment comes from the anonymous token helper.
 * The helper stamps the expiry from the platform clock, so calls made a second apart can give
 * different tokens. resolutionForSize picks the cut size that imageUrl takes as text, and refuses
 * sizes it cannot scale.
 */
#include "gateway/KELResourceToken.h"

#include <cmath>

#include "gateway/SFCryptor.h"
#include "platform/Platform.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

std::string token(const std::string& user, const std::string& resourceId, const std::string& key) {
  // The clock is floored to whole seconds before it is scaled. For example, a reading of 100.7 s
  // gives 100000 + 691200000 = 691300000.
  const long long expiry =
      static_cast<long long>(std::floor(platform::clock().now())) * 1000 + KELResourceToken::kLifetimeMs;
  const std::string text = user + "@" + std::to_string(expiry) + "@" + resourceId;
  // When the encryption fails, the token is empty.
  return SFCryptor::encryptUsingBlowfishWithKey(text, key, 0).value_or("");
}

}  // namespace

std::string KELResourceToken::resourceUrl(const std::string& resourceId, const std::string& creator,
                                          const std::optional<std::string>& domain, const std::string& baseUrl) {
  return baseUrl + "/" + creator + "/" + token(creator, resourceId, domain.value_or(kDefaultDomain));
}

std::string KELResourceToken::imageUrl(const std::string& resourceId, const std::string& userId,
                                       const std::string& resolution, const std::string& baseUrl,
                                       const std::optional<std::string>& domain) {
  // One key value serves as the encryption key, the path segment and the query's domain, so these
  // three always agree.
  const std::string key = domain.value_or(kDefaultDomain);
  return baseUrl + "/img/" + key + "/" + userId + "/" + token(userId, resourceId, key) +
         "?query_str?&resource_id=" + resourceId + "&uri_type=img&resource_type=image&domain=" + key +
         "&convert_type=resolution&user_id=" + userId + "&resolution=" + resolution;
}

std::optional<std::string> KELResourceToken::resolutionForSize(double width, double height) {
  // NaN fails every comparison, so it has to be tested by name alongside the negative sizes.
  if (width < 0 || height < 0 || std::isnan(width) || std::isnan(height)) {
    log::debug("切图宽高不能小于0");
    return std::nullopt;
  }
  // An infinite side would make the ratio infinite or NaN.
  if (width == 0 || std::isinf(width) || std::isinf(height)) {
    // No proportion to keep: the target height would be a division by zero.
    log::debug("切图宽度不能为0");
    return std::nullopt;
  }
  // Example: 400x500 is not below 300 wide and is below 600 high, so it is cut 300 wide;
  // 300*500/400 = 375 gives "300x375".
  const double targetWidth = width < 300 ? 100 : (height < 600 ? 300 : 600);
  const double targetHeight = targetWidth * height / width;
  // This keeps the int cast below in range. A 1 by 1e8 picture would need a height of 1e10, so it
  // gives nothing. Fractions are cut off: 250x333 gives 133.2, then "100x133".
  if (targetHeight > 1e9) return std::nullopt;
  return std::to_string(static_cast<int>(targetWidth)) + "x" + std::to_string(static_cast<int>(targetHeight));
}

}  // namespace quizdeck
