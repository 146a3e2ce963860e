/*
 * Issues and checks gateway session keys, kept in the state's "sessions" object under each key
 * with its user id and issue time.
 */
#include "SessionKeys.h"

#include <random>

#include "SandboxContext.h"
#include "SandboxState.h"

namespace quizdeck::sandbox {

std::string issueSessionKey(SandboxState& state, const std::string& userId) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string key;
  // Each digit takes the low four bits of a new draw from a per-thread generator, seeded once from
  // random_device.
  for (int i = 0; i < 32; ++i) key += kDigits[random() & 0x0f];
  const int64_t now = nowMilliseconds();
  state.write([&](nlohmann::json& data, const nlohmann::json& config) {
    auto& sessions = data["sessions"];
    const int64_t lifetime = config.value("sessionKeyLifetimeSeconds", int64_t{8 * 3600}) * 1000;
    for (auto it = sessions.begin(); it != sessions.end();) {
      // Expired keys are removed only when a new key is issued. With the default 8-hour lifetime,
      // a key issued 28,800,001 ms ago is dropped.
      it = now - (*it).value("issued", int64_t{0}) > lifetime ? sessions.erase(it) : std::next(it);
    }
    sessions[key] = {{"userId", userId}, {"issued", now}};
  });
  return key;
}

// Lookup removes nothing: an expired key still in the state is refused by comparing its age with
// the current lifetime setting.
std::optional<std::string> userOfSessionKey(const SandboxState& state, const std::string& key) {
  const int64_t now = nowMilliseconds();
  return state.read([&](const nlohmann::json& data, const nlohmann::json& config) -> std::optional<std::string> {
    const int64_t lifetime = config.value("sessionKeyLifetimeSeconds", int64_t{8 * 3600}) * 1000;
    const auto& sessions = data["sessions"];
    const auto it = sessions.find(key);
    if (it == sessions.end() || now - (*it).value("issued", int64_t{0}) > lifetime) return std::nullopt;
    return (*it).value("userId", std::string());
  });
}

}  // namespace quizdeck::sandbox
