#pragma once
// The fixture of the screen tests: a headless platform with the default
// theme, a shown window whose root is a three-tab bar of navigation stacks
// (like the signed-in app), and scripted service replies.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gateway/KELRequestError.h"
#include "platform/Platform.h"
#include "testing/HeadlessTest.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKTemplateViewController.h"
#include "uikit/OAKThemeManager.h"
#include "uikit/OAKWindow.h"

namespace quizdeck::testing {

using Overlay = platform::headless::RecordingPresenter::Overlay;

class ScreensTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    OAKThemeManager::sharedInstence().useTheme("ThemeDefault", 0);
    tabs = std::make_shared<OAKTabBarController>();
    for (const char* title : {"考试", "查成绩", "我"}) {
      auto root = std::make_shared<OAKTemplateViewController>();
      root->setTitle(title);
      stacks.push_back(std::make_shared<OAKNavigationController>(root));
    }
    tabs->setViewControllers({stacks[0], stacks[1], stacks[2]}, {"考试", "查成绩", "我"}, {"", "", ""}, {"", "", ""});
    window = std::make_unique<OAKWindow>();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    window.reset();
    tabs.reset();
    stacks.clear();
    HeadlessTest::TearDown();
  }

  // Overlays of one kind, oldest first.
  std::vector<std::string> overlays(Overlay::Kind kind) const {
    std::vector<std::string> texts;
    for (const auto& o : platform_().presenter->overlays)
      if (o.kind == kind) texts.push_back(o.text);
    return texts;
  }
  const platform::headless::HeadlessPlatform& platform_() const {
    return const_cast<ScreensTest*>(this)->platform();
  }

  std::shared_ptr<OAKTabBarController> tabs;
  std::vector<std::shared_ptr<OAKNavigationController>> stacks;
  std::unique_ptr<OAKWindow> window;
};

}  // namespace quizdeck::testing
