#include "app/ServerSetupViewController.h"

namespace quizdeck {

// problems_ is copied now, so the page keeps listing what was wrong when it was made even if the
// configuration changes later.
ServerSetupViewController::ServerSetupViewController(const ServerConfig& config) : problems_(config.problems()) {
  setTitle(kTitle);
  // The key names come from ServerConfig's constants, so these lines stay in step with them.
  howTo_ = {
      "启动时指定服务器（所有服务在同一地址）：quizdeck --server https://服务器地址",
      "或指定配置文件：quizdeck --config 文件路径",
      "管理员可为本机所有用户写入 /etc/quizdeck/quizdeck.conf，用户自己的设置写在 ~/.config/quizdeck/quizdeck.conf",
      std::string("配置文件为 JSON：\"") + ServerConfig::kServerKey +
          "\" 一次设置全部地址，或分别设置 \"ssoBase\"、\"gatewayBase\"、\"portalBase\"、\"userPortalBase\"、"
          "\"autoUpdateBase\"",
      std::string("明文 http 只用于本机地址；连接其他机器请用 https（确需明文时设置 \"") +
          ServerConfig::kAllowInsecureHttpKey + "\": true）",
  };
}

}  // namespace quizdeck
