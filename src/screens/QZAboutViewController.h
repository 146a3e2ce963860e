#pragma once
// The about screen ("关于"), opened from the personal page: the application's
// name, its versions and what it is for. Main thread only.

#include <string>

#include "uikit/OAKTemplateViewController.h"

namespace quizdeck {

class QZAboutViewController final : public OAKTemplateViewController {
 public:
  static constexpr const char* kTitle = "关于";
  static constexpr const char* kAppName = "Quizdeck";
  static constexpr const char* kIntroduction = "企业在线考试客户端：查看考试、扫码报名、离线答题、提交答卷并查询成绩。";

  // Reads the versions from the installed platform's device facts.
  QZAboutViewController();

  const std::string& appName() const { return appName_; }
  // "版本 <short version> (<build>)".
  const std::string& versionText() const { return versionText_; }
  const std::string& introduction() const { return introduction_; }

 private:
  std::string appName_;
  std::string versionText_;
  std::string introduction_;
};

}  // namespace quizdeck
