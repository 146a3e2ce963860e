#include "analytics/AnalyticsIdentity.h"

#include <random>

#include "platform/Platform.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

std::string storedOrMade(const char* key) {
  auto& prefs = platform::preferences();
  if (auto stored = prefs.stringForKey(key); stored && !stored->empty()) return *stored;
  std::random_device random;
  crypto::Bytes bytes(16);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random() & 0xff);
  auto made = crypto::hexLower(bytes);
  prefs.setValue(key, made);
  if (!prefs.synchronize()) log::debug("analytics identifier not persisted");
  return made;
}

}  // namespace

std::string AnalyticsIdentity::vendorIdentifier() { return storedOrMade("anIdfv"); }
std::string AnalyticsIdentity::openIdentifier() { return storedOrMade("anOpenUDID"); }

crypto::Md5Digest AnalyticsIdentity::identityDigest() {
  return crypto::md5(vendorIdentifier() + openIdentifier());
}

}  // namespace quizdeck
