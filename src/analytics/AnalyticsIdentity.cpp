/*
 * Keeps two random device identifiers in the preferences, making each on first use. From them it
 * derives the MD5 identity digest the envelopes mix in, and the identity-tracking record reported
 * to the vendor. The tracking record is rebuilt on every call from the saved record and the
 * current identifiers; only saveIdTracking writes it back.
 */
#include "analytics/AnalyticsIdentity.h"

#include <cstdint>
#include <random>
#include <utility>

#include "platform/Platform.h"
#include "support/JsonReader.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

constexpr const char* kIdTrackingKey = "anIdTracking";

std::string storedOrMade(const char* key) {
  auto& prefs = platform::preferences();
  // An empty stored string counts as missing and is replaced.
  if (auto stored = prefs.stringForKey(key); stored && !stored->empty()) return *stored;
  std::random_device random;
  crypto::Bytes bytes(16);
  // Sixteen random bytes become 32 lowercase hex digits.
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
  // The digest covers the concatenated text, with the vendor identifier first.
  return crypto::md5(vendorIdentifier() + openIdentifier());
}

nlohmann::json AnalyticsIdentity::idTracking() {
  nlohmann::json saved = nlohmann::json::object();
  if (auto text = platform::preferences().stringForKey(kIdTrackingKey)) {
    auto parsed = support::JsonReader::parse(*text);
    if (parsed.is_object() && parsed.contains("snapshots") && parsed["snapshots"].is_object()) {
      saved = std::move(parsed["snapshots"]);
    } else {
      // A malformed saved record leaves saved empty, so every identifier below restarts at version
      // 1.
      log::debug("analytics identity-tracking record unreadable, starting afresh");
    }
  }
  const auto now = static_cast<std::int64_t>(platform::clock().now() * 1000.0);
  nlohmann::json snapshots = nlohmann::json::object();
  const std::pair<const char*, std::string> identifiers[] = {{"idfv", vendorIdentifier()},
                                                             {"openudid", openIdentifier()}};
  for (const auto& [name, identity] : identifiers) {
    const auto found = saved.find(name);
    const bool known = found != saved.end() && found->is_object();
    // A saved snapshot is reused only if its identity matches and both ts and version are
    // integers.
    if (known && found->value("identity", std::string()) == identity && (*found)["ts"].is_number_integer() &&
        (*found)["version"].is_number_integer()) {
      snapshots[name] = *found;
      continue;
    }
    std::int64_t version = 1;
    // A saved version 3 with a different identity becomes 4; a saved entry without an integer
    // version becomes 1.
    if (known && (*found)["version"].is_number_integer()) version = (*found)["version"].get<std::int64_t>() + 1;
    snapshots[name] = {{"identity", identity}, {"ts", now}, {"version", version}};
  }
  return {{"snapshots", std::move(snapshots)}};
}

void AnalyticsIdentity::saveIdTracking() {
  auto& prefs = platform::preferences();
  prefs.setValue(kIdTrackingKey, idTracking().dump());
  if (!prefs.synchronize()) log::debug("analytics identity-tracking record not persisted");
}

}  // namespace quizdeck
