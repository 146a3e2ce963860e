#include "core/ServerConfig.h"

#include <memory>

#include "platform/SharedInstance.h"

namespace quizdeck {

namespace {
platform::SharedInstance<ServerConfig> shared;
}

ServerConfig ServerConfig::allAt(const std::string& base) {
  ServerConfig config;
  config.ssoBase = config.gatewayBase = config.portalBase = config.userPortalBase = config.autoUpdateBase = base;
  return config;
}

std::optional<ServerConfig> ServerConfig::fromJson(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  ServerConfig config;
  const std::pair<const char*, std::string*> fields[] = {
      {"ssoBase", &config.ssoBase},
      {"gatewayBase", &config.gatewayBase},
      {"portalBase", &config.portalBase},
      {"userPortalBase", &config.userPortalBase},
      {"autoUpdateBase", &config.autoUpdateBase},
  };
  for (const auto& [key, field] : fields) {
    auto it = json.find(key);
    if (it == json.end()) continue;
    if (!it->is_string()) return std::nullopt;
    *field = it->get<std::string>();
  }
  return config;
}

std::string ServerConfig::join(const std::string& base, const std::string& path) {
  std::string joined = base;
  while (!joined.empty() && joined.back() == '/') joined.pop_back();
  if (path.empty() || path.front() != '/') joined += '/';
  return joined + path;
}

std::string ServerConfig::loginUrl() const { return join(ssoBase, "/cas/login"); }
std::string ServerConfig::loadingUrl() const { return join(gatewayBase, "/external-session/40007"); }

const ServerConfig& ServerConfig::current() { return shared.get(); }

void ServerConfig::use(ServerConfig config) {
  shared.get() = std::move(config);
}

}  // namespace quizdeck
