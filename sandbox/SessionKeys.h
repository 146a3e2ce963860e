#pragma once
// Gateway session keys: random 32-hex-digit keys bound to a user id, valid
// while younger than the configured lifetime ("sessionKeyLifetimeSeconds"), kept in the
// state so they survive a restart.

#include <optional>
#include <string>

namespace quizdeck::sandbox {

class SandboxState;

// A fresh key for the user. Expired keys are forgotten on the way.
std::string issueSessionKey(SandboxState& state, const std::string& userId);

// The user id of a known, unexpired key; nothing otherwise.
std::optional<std::string> userOfSessionKey(const SandboxState& state, const std::string& key);

}  // namespace quizdeck::sandbox
