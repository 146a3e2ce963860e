// The real shell window: minimising, restoring, activating and quitting it
// reach the core as the application's lifecycle notifications, and the
// return to the foreground renews the session as at launch.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ShellApplication.h"
#include "ShellWindow.h"
#include "platform/ApplicationLifecycle.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "testing/GuiTestSupport.h"

namespace quizdeck::qt {
namespace {

using Lifecycle = platform::ApplicationLifecycle;

using quizdeck::testing::waitUntil;

class LifecycleGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ShellOptions options;
    options.home = std::filesystem::path(home_.path().toStdString());
    // Nothing listens there: the sign-on page fails to load, which is all
    // this test needs of the servers.
    options.servers = ServerConfig::allAt("http://127.0.0.1:9");
    options.singleInstance = false;
    shell_ = std::make_unique<ShellApplication>(options);
    ASSERT_TRUE(shell_->start());
    record<events::ApplicationDidBecomeActive>();
    record<events::ApplicationWillResignActive>();
    record<events::ApplicationDidEnterBackground>();
    record<events::ApplicationWillEnterForeground>();
    record<events::ApplicationWillTerminate>();
  }
  void TearDown() override {
    if (shell_) events::stopObserving(platform::notificationCenter(), this);
    shell_.reset();
  }
  template <class Event>
  void record() {
    events::observe<Event>(platform::notificationCenter(), this, [this](const Event&) { posted_.push_back(Event::kName); });
  }
  template <class Event>
  int count() const {
    return static_cast<int>(std::count(posted_.begin(), posted_.end(), Event::kName));
  }

  QTemporaryDir home_;
  std::unique_ptr<ShellApplication> shell_;
  std::vector<std::string> posted_;
};

TEST_F(LifecycleGuiTest, MinimisingRestoringAndQuittingTheWindowReachTheCore) {
  ShellWindow& window = shell_->window();
  window.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return shell_->lifecycle().state() == Lifecycle::State::active; }))
      << "the shown, focused window is the active application";

  window.showMinimized();
  ASSERT_TRUE(waitUntil([&] { return count<events::ApplicationDidEnterBackground>() == 1; })) << "minimised: background";
  EXPECT_EQ(shell_->lifecycle().state(), Lifecycle::State::background);

  window.showNormal();
  window.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return shell_->lifecycle().state() == Lifecycle::State::active; }));
  EXPECT_EQ(count<events::ApplicationWillEnterForeground>(), 1) << "restored: back in the foreground";

  window.hide();
  ASSERT_TRUE(waitUntil([&] { return count<events::ApplicationDidEnterBackground>() == 2; })) << "hidden: background";
  window.show();
  window.activateWindow();
  ASSERT_TRUE(waitUntil([&] { return shell_->lifecycle().state() == Lifecycle::State::active; }));
  EXPECT_EQ(count<events::ApplicationWillEnterForeground>(), 2);

  // Quitting: the event loop's end reports the termination; the shell
  // going away afterwards does not report it again.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  EXPECT_EQ(count<events::ApplicationWillTerminate>(), 1);
  EXPECT_EQ(shell_->lifecycle().state(), Lifecycle::State::terminated);
  const std::vector<std::string> before = posted_;
  shell_.reset();
  EXPECT_EQ(posted_, before);
}

}  // namespace
}  // namespace quizdeck::qt

int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
