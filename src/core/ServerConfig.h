#pragma once
// Where the organisation's servers are: one base address (scheme, host and
// port, no path) per kind of server. Every base defaults to the local sandbox
// "http://127.0.0.1:8765"; the shell sets the real ones at start-up
// (use()), before the shared service objects are made. The scheme is part of
// the base: with the sandbox even the sign-on form is plain http.
//
// One current configuration per process (current()); it returns to the
// defaults whenever a platform is installed, so tests start clean. Main
// thread only.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quizdeck {

struct ServerConfig {
  static constexpr const char* kSandboxBase = "http://127.0.0.1:8765";

  std::string ssoBase = kSandboxBase;         // sign-on server: /cas/login
  std::string gatewayBase = kSandboxBase;     // gateway: session keys, services, /external-session/40007
  std::string portalBase = kSandboxBase;      // mobile portal: /maintain_notice.json
  std::string userPortalBase = kSandboxBase;  // user portal: photos
  std::string autoUpdateBase = kSandboxBase;  // auto-update server: /Check/<app id>/<iphone|ipad>

  // Every base at one address.
  static ServerConfig allAt(const std::string& base);
  // The fields present as texts in a JSON object ("ssoBase", "gatewayBase",
  // "portalBase", "userPortalBase", "autoUpdateBase"); absent ones keep their
  // defaults. None when `json` is not an object or a present field is not a
  // text.
  static std::optional<ServerConfig> fromJson(const nlohmann::json& json);

  // The sign-on form: <ssoBase>/cas/login.
  std::string loginUrl() const;
  // The gateway's session page of this application: <gatewayBase>/external-session/40007.
  std::string loadingUrl() const;
  // <base> and <path> joined with exactly one "/".
  static std::string join(const std::string& base, const std::string& path);

  static const ServerConfig& current();
  static void use(ServerConfig config);

  friend bool operator==(const ServerConfig&, const ServerConfig&) = default;
};

}  // namespace quizdeck
