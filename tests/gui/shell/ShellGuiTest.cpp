// The real window against a sandbox: sign on by typing into the sign-on page,
// sign on again without input at the next launch, and after log-out find the
// form filled but not submitted. Screenshots of the sign-on page and of the
// tabs go to the build directory (and to $QUIZDECK_SCREENSHOTS when set, which
// is how docs/screenshots is refreshed).

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QPixmap>
#include <QTemporaryDir>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "QtWebView.h"
#include "ShellApplication.h"
#include "ShellWindow.h"
#include "app/AppDelegate.h"
#include "gateway/KELLoginViewController.h"
#include "gateway/KELUserDefault.h"
#include "platform/Platform.h"
#include "testing/GuiTestSupport.h"
#include "testing/SandboxProcess.h"
#include "uikit/OAKTabBarController.h"

namespace quizdeck::qt {
namespace {

using quizdeck::testing::pump;
using quizdeck::testing::saveScreenshot;
using quizdeck::testing::waitUntil;

class ShellGuiTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sandbox_.running()) << sandbox_.error(); }
  void TearDown() override { shell_.reset(); }

  void launch() {
    shell_.reset();
    ShellOptions options;
    options.home = std::filesystem::path(home_.path().toStdString());
    options.servers = ServerConfig::allAt(sandbox_.baseUrl());
    options.singleInstance = false;
    shell_ = std::make_unique<ShellApplication>(options);
    ASSERT_TRUE(shell_->start());
  }

  KELLoginViewController* loginScreen() {
    return dynamic_cast<KELLoginViewController*>(shell_->delegate().window().rootViewController().get());
  }
  // Runs script in the sign-on page and waits for its text.
  std::optional<std::string> run(const std::string& script) {
    auto* screen = loginScreen();
    if (!screen || !screen->loginWebView()) return std::nullopt;
    return quizdeck::testing::runScript(*screen->loginWebView(), script);
  }
  bool formShown() {
    return waitUntil([&] { return run("document.getElementById('uname') ? 'form' : 'none'") == "form"; });
  }
  bool tabsShown() {
    return waitUntil([&] { return shell_->delegate().mainTabBar() != nullptr; });
  }
  std::optional<std::string> pref(const char* key) { return platform::preferences().stringForKey(key); }

  testing::SandboxProcess sandbox_;
  QTemporaryDir home_;
  std::unique_ptr<ShellApplication> shell_;
};

TEST_F(ShellGuiTest, SignsOnThroughTheWebFormAndAgainWithoutInput) {
  launch();
  ASSERT_TRUE(loginScreen());
  ASSERT_TRUE(formShown()) << "the sandbox's sign-on page appears";
  pump(300);  // let the page paint
  saveScreenshot(shell_->window(), "signon.png");

  // Type as a user would and press the button.
  run("document.getElementById('uname').value = 'demo';"
      "document.getElementById('pwd').value = 'quizdeck';"
      "document.getElementById('submit').click(); 'sent'");
  ASSERT_TRUE(tabsShown()) << "the window reaches the three tabs";
  EXPECT_EQ(pref("preLoginUserName"), "demo");
  EXPECT_EQ(pref("preLoginUserPSW"), "quizdeck");
  EXPECT_TRUE(KELUserDefault::sharedUserDefault().sessionKey().has_value());
  auto* tabs = shell_->delegate().mainTabBar();
  ASSERT_EQ(tabs->viewControllers().size(), 3u);
  pump(300);
  saveScreenshot(shell_->window(), "tabs.png");

  // The next launch signs on by itself with the remembered values.
  launch();
  ASSERT_TRUE(tabsShown()) << "second launch signs on without input";
  EXPECT_TRUE(KELUserDefault::sharedUserDefault().sessionKey().has_value());

  // After log-out the form is shown, filled, and stays there.
  shell_->delegate().logout();
  ASSERT_TRUE(loginScreen());
  EXPECT_TRUE(loginScreen()->isLogout());
  ASSERT_TRUE(formShown());
  ASSERT_TRUE(waitUntil([&] { return run("document.getElementById('pwd').value") == "quizdeck"; }, 10000));
  EXPECT_EQ(run("document.getElementById('uname').value"), "demo");
  pump(1500);
  EXPECT_EQ(shell_->delegate().mainTabBar(), nullptr) << "not submitted after log-out";
  saveScreenshot(shell_->window(), "signon-after-logout.png");
}

}  // namespace
}  // namespace quizdeck::qt

int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
