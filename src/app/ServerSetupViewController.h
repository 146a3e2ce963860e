#pragma once
// The page an installation without servers shows in place of the sign-on
// screen: that no server is configured (or which addresses cannot be used,
// and why) and how to configure them. It sends nothing. Main thread only.

#include <string>
#include <vector>

#include "core/ServerConfig.h"
#include "uikit/OAKViewController.h"

namespace quizdeck {

class ServerSetupViewController final : public OAKViewController {
 public:
  static constexpr const char* kTitle = "未配置服务器";
  static constexpr const char* kHeading = "尚未配置考试服务器，Quizdeck 不会发送任何数据。";
  static constexpr const char* kProblemsHeading = "需要处理：";
  static constexpr const char* kHowHeading = "配置方法：";

  // The page for `config` (its problems() are listed).
  explicit ServerSetupViewController(const ServerConfig& config);

  const std::vector<std::string>& problems() const { return problems_; }
  // The ways to configure the servers, one line each.
  const std::vector<std::string>& howTo() const { return howTo_; }

 private:
  std::vector<std::string> problems_;
  std::vector<std::string> howTo_;
};

}  // namespace quizdeck
