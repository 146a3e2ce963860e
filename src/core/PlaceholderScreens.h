#pragma once
// Stand-ins for screens that are not built yet, so that start-up and
// navigation run end to end. Each shows only its title; the tab roots carry
// the scan button like the real ones. AppServices::placeholders() uses them.

#include <optional>
#include <string>

#include "uikit/OAKTemplateViewController.h"
#include "uikit/OAKViewController.h"

namespace quizdeck {

class KELLoginViewControllerDelegate;

// A screen that shows its title and says it is a placeholder.
class PlaceholderScreen : public OAKTemplateViewController {
 public:
  explicit PlaceholderScreen(std::string title, bool withScanButton);
  // The line the shell shows in the middle of the screen.
  std::string placeholderText() const { return title() + "（尚未实现）"; }
};

// The sign-on screen's stand-in: keeps what it was given.
class PlaceholderLoginScreen final : public OAKViewController {
 public:
  PlaceholderLoginScreen(std::string loginUrl, std::string loadingUrl, bool isLogout,
                         KELLoginViewControllerDelegate* delegate);
  const std::string& loginUrl() const { return loginUrl_; }
  const std::string& loadingUrl() const { return loadingUrl_; }
  bool isLogout() const { return isLogout_; }
  KELLoginViewControllerDelegate* delegate() const { return delegate_; }

 private:
  std::string loginUrl_;
  std::string loadingUrl_;
  bool isLogout_;
  KELLoginViewControllerDelegate* delegate_;
};

class PlaceholderExamListScreen final : public PlaceholderScreen {
 public:
  PlaceholderExamListScreen() : PlaceholderScreen("考试", true) {}
};

class PlaceholderResultScreen final : public PlaceholderScreen {
 public:
  PlaceholderResultScreen() : PlaceholderScreen("查成绩", true) {}
};

class PlaceholderMineScreen final : public PlaceholderScreen {
 public:
  PlaceholderMineScreen() : PlaceholderScreen("我", true) {}
};

class PlaceholderQRCodeScanViewController final : public PlaceholderScreen {
 public:
  PlaceholderQRCodeScanViewController() : PlaceholderScreen("报名", false) {}
};

}  // namespace quizdeck
