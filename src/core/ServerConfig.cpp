#include "core/ServerConfig.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/SharedInstance.h"
#include "support/JsonReader.h"
#include "support/WebAddress.h"

namespace quizdeck {

namespace {

platform::SharedInstance<ServerConfig> shared;

struct BaseField {
  const char* key;
  std::string ServerConfig::*field;
  const char* what;  // for the unconfigured page
};

constexpr BaseField kBases[] = {
    {"ssoBase", &ServerConfig::ssoBase, "统一登录服务器"},
    {"gatewayBase", &ServerConfig::gatewayBase, "网关服务器"},
    {"portalBase", &ServerConfig::portalBase, "门户服务器（维护公告）"},
    {"userPortalBase", &ServerConfig::userPortalBase, "用户门户（头像）"},
    {"autoUpdateBase", &ServerConfig::autoUpdateBase, "版本更新服务器"},
};

std::string trimmedBase(std::string base) {
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

}  // namespace

ServerConfig ServerConfig::allAt(const std::string& base) {
  ServerConfig config;
  for (const auto& b : kBases) config.*b.field = trimmedBase(base);
  return config;
}

bool ServerConfig::isWebAddress(const std::string& url) {
  const auto address = support::WebAddress::parse(url);
  return address && (address->scheme == "http" || address->scheme == "https");
}

bool ServerConfig::isPlainHttpOffThisMachine(const std::string& url) {
  const auto address = support::WebAddress::parse(url);
  return address && address->scheme == "http" && !address->isLoopback();
}

bool ServerConfig::apply(const nlohmann::json& json, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (!json.is_object()) return fail("not a JSON object");
  ServerConfig next = *this;
  auto base = [&](const char* key, std::string* out) {
    const auto it = json.find(key);
    if (it == json.end()) return true;
    if (!it->is_string() || !isWebAddress(it->get<std::string>())) return false;
    *out = trimmedBase(it->get<std::string>());
    return true;
  };
  std::string all;
  if (!base(kServerKey, &all)) return fail(std::string(kServerKey) + " is not an http or https address");
  if (!all.empty()) {
    const bool insecure = next.allowInsecureHttp;
    next = allAt(all);
    next.allowInsecureHttp = insecure;
  }
  for (const auto& b : kBases) {
    if (!base(b.key, &(next.*b.field))) return fail(std::string(b.key) + " is not an http or https address");
  }
  if (const auto it = json.find(kAllowInsecureHttpKey); it != json.end()) {
    if (!it->is_boolean()) return fail(std::string(kAllowInsecureHttpKey) + " is not true or false");
    next.allowInsecureHttp = it->get<bool>();
  }
  *this = std::move(next);
  return true;
}

std::optional<ServerConfig> ServerConfig::fromJson(const nlohmann::json& json, std::string* error) {
  ServerConfig config;
  if (!config.apply(json, error)) return std::nullopt;
  return config;
}

std::optional<ServerConfig> ServerConfig::load(const Sources& sources, std::string* error) {
  auto fail = [&](const std::string& reason) -> std::optional<ServerConfig> {
    if (error) *error = reason;
    return std::nullopt;
  };
  ServerConfig config;
  for (const auto& file : sources.files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    const nlohmann::json json = support::JsonReader::parse(text.str());
    if (json.is_discarded()) return fail(file.string() + ": not JSON");
    std::string reason;
    if (!config.apply(json, &reason)) return fail(file.string() + ": " + reason);
  }
  if (sources.server) {
    if (!isWebAddress(*sources.server)) return fail("--server needs an http or https address");
    const bool insecure = config.allowInsecureHttp;
    config = allAt(*sources.server);
    config.allowInsecureHttp = insecure;
  }
  return config;
}

std::vector<std::string> ServerConfig::problems() const {
  std::vector<std::string> out;
  std::string missing;
  int missingCount = 0;
  // Plain http addresses of other machines, each with the keys that name it.
  std::vector<std::pair<std::string, std::string>> plain;
  for (const auto& b : kBases) {
    const std::string& value = this->*b.field;
    if (value.empty()) {
      missing += std::string(missing.empty() ? "" : "、") + b.what + "（" + b.key + "）";
      ++missingCount;
    } else if (!allowInsecureHttp && isPlainHttpOffThisMachine(value)) {
      auto it = std::find_if(plain.begin(), plain.end(), [&](const auto& entry) { return entry.first == value; });
      if (it == plain.end()) {
        plain.emplace_back(value, b.key);
      } else {
        it->second += std::string("、") + b.key;
      }
    }
  }
  if (missingCount == static_cast<int>(std::size(kBases))) {
    out.emplace_back("没有配置任何服务器地址");
  } else if (missingCount > 0) {
    out.push_back("未设置" + missing);
  }
  for (const auto& [address, keys] : plain) {
    out.push_back(address + "（" + keys + "）以明文 http 连接其他机器，密码和会话密钥会被明文传送；请改用 https，" +
                  "或在配置文件中明确设置 \"" + kAllowInsecureHttpKey + "\": true");
  }
  return out;
}

bool ServerConfig::usesPlainHttpOffThisMachine() const {
  for (const auto& b : kBases)
    if (isPlainHttpOffThisMachine(this->*b.field)) return true;
  return false;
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
