/*
 * Tests the screen containers (navigation stack, tab bar controller and window) and the change
 * signal they notify through. RecordingScreen appends "name.load", "name.appear" and
 * "name.disappear" to one list that all screens share through the fixture, so a test can compare
 * the exact lifecycle order. Before every test, ContainersTest writes a "Day" theme with bar
 * colours, a title font and four images, writes a sparser "Night" theme, and activates Day. Checks
 * for release run loop().runUntilIdle() first, because popped screens and replaced roots are let
 * go only on a later turn of the loop.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "uikit/ChangeSignal.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKTemplateViewController.h"
#include "uikit/OAKThemeManager.h"
#include "uikit/OAKWindow.h"
#include "ThemeFixture.h"
#include "platform/Events.h"

namespace quizdeck {
namespace {

using testing::ThemeTest;
using Events = std::vector<std::string>;

// A screen that writes its lifecycle into a shared list.
class RecordingScreen final : public OAKTemplateViewController {
 public:
  // The screen title is set to the name, so each screen's title matches the prefix of its recorded
  // events.
  RecordingScreen(std::string name, std::shared_ptr<Events> events) : name_(std::move(name)), events_(std::move(events)) {
    setTitle(name_);
  }

 protected:
  void viewDidLoad() override { events_->push_back(name_ + ".load"); }
  void viewWillAppear() override { events_->push_back(name_ + ".appear"); }
  void viewWillDisappear() override { events_->push_back(name_ + ".disappear"); }

 private:
  std::string name_;
  // Shared with the fixture and every other screen it makes, so events from all screens land in
  // one ordered list.
  std::shared_ptr<Events> events_;
};

class ContainersTest : public ThemeTest {
 protected:
  void SetUp() override {
    ThemeTest::SetUp();
    // Each entry gives a style name, a number and a value; in these entries every colour carries
    // 1, the one font carries 0, and colours are written as "r,g,b,alpha".
    writeTheme("Day", {{"naviBarBarTintColor", 1, "26,154,174,1"},
                       {"naviBarTintColor", 1, "255,255,255,1"},
                       {"naviBarTitleColor", 1, "255,255,255,1"},
                       {"naviBarTitleFont", 0, "18"},
                       {"tabBarBarTintColor", 1, "250,250,250,1"},
                       {"tabBarTintColor", 1, "26,154,174,1"},
                       {"tabBarItemTitleSelectedColor", 1, "26,154,174,1"},
                       {"tabBarItemTitleNormalColor", 1, "142,142,147,1"},
                       {"viewBackgroundColor", 1, "240,240,240,1"}});
    // Each written image is later found as bundle("Day") / "<name>@2x.png", as the tab item, bar
    // background and scan button checks show.
    writeImage("Day", "tabBar/a_normal");
    writeImage("Day", "tabBar/a_press");
    writeImage("Day", "Scan code");
    writeImage("Day", "tabBarBackgroundImage");
    // Night leaves out the title colour, the tab colours and the background image, so the
    // theme-change test can see how containers treat styles the new theme lacks.
    writeTheme("Night", {{"naviBarBarTintColor", 1, "0,0,0,1"},
                         {"tabBarBarTintColor", 1, "20,20,20,1"},
                         {"viewBackgroundColor", 1, "10,10,10,1"}});
    OAKThemeManager::sharedInstence().useTheme("Day", 0);
  }

  // Binds each new screen to the fixture's list. Nothing else holds it, so the caller controls how
  // long it lives.
  std::shared_ptr<RecordingScreen> screen(const std::string& name) {
    return std::make_shared<RecordingScreen>(name, events);
  }

  std::shared_ptr<Events> events = std::make_shared<Events>();
};

// A handler that disconnects another during emit stops it at once. Handler 2 runs on neither emit,
// giving {1, 1}, and the second disconnect of an already removed connection changes nothing.
TEST(ChangeSignalTest, HandlersMayDisconnectOthersWhileEmitting) {
  ChangeSignal signal;
  std::vector<int> calls;
  ChangeSignal::Connection second = 0;
  // The handler captures `second` by reference, so it sees the id assigned on the next line and
  // not the initial 0.
  signal.connect([&] {
    calls.push_back(1);
    signal.disconnect(second);
  });
  second = signal.connect([&] { calls.push_back(2); });
  signal.emit();
  signal.emit();
  EXPECT_EQ(calls, (std::vector<int>{1, 1}));
}

TEST_F(ContainersTest, NavigationStackPushPopAndReplace) {
  auto root = screen("root");
  auto nav = std::make_shared<OAKNavigationController>(root);
  EXPECT_EQ(root->navigationController(), nav.get());
  EXPECT_FALSE(nav->canGoBack());
  EXPECT_EQ(nav->popViewController(), nullptr);  // the root stays

  // Both temporaries die at once; the inner block rebinds these weak pointers to screens the stack
  // keeps alive.
  std::weak_ptr<RecordingScreen> a = screen("a");
  std::weak_ptr<RecordingScreen> b = screen("b");
  {
    auto sa = screen("a"), sb = screen("b");
    a = sa;
    b = sb;
    nav->pushViewController(sa);
    // Passing false records a non-animated change, and lastChangeAnimated reports the most recent
    // change.
    nav->pushViewController(sb, false);
    nav->pushViewController(sa);  // already on the stack: ignored
  }
  ASSERT_EQ(nav->viewControllers().size(), 3u);
  EXPECT_EQ(nav->topViewController(), b.lock().get());
  EXPECT_FALSE(nav->lastChangeAnimated());

  // The popped screen is handed back still alive but already detached from the stack.
  EXPECT_EQ(nav->popViewController().get(), b.lock().get());
  EXPECT_EQ(nav->topViewController(), a.lock().get());
  EXPECT_EQ(b.lock()->navigationController(), nullptr);
  // The returned shared pointer was a temporary, so after the loop runs nothing holds b.
  loop().runUntilIdle();
  EXPECT_TRUE(b.expired());  // popped screens are discarded

  auto c = screen("c");
  nav->pushViewController(c);
  const auto popped = nav->popToRootViewController();
  // Lowest first.
  EXPECT_EQ(popped, (std::vector<OAKNavigationController::Screen>{a.lock(), c}));
  EXPECT_EQ(nav->viewControllers(), std::vector<OAKNavigationController::Screen>{root});

  auto d = screen("d");
  std::weak_ptr<OAKViewController> oldRoot = root;
  // The old root is dropped from the stack. Once the test's own reference is reset and the loop
  // runs, it is destroyed.
  nav->setViewControllers({d, c});
  root.reset();
  loop().runUntilIdle();
  EXPECT_TRUE(oldRoot.expired());
  EXPECT_EQ(nav->topViewController(), c.get());
  EXPECT_EQ(d->navigationController(), nav.get());

  // A screen held by another stack cannot be pushed here.
  auto other = std::make_shared<OAKNavigationController>(screen("other"));
  // The screen belongs to `other`, so the push is refused and the stack keeps its two screens.
  nav->pushViewController(other->viewControllers()[0]);
  EXPECT_EQ(nav->viewControllers().size(), 2u);
}

TEST_F(ContainersTest, LifecycleFollowsWhatIsShown) {
  OAKWindow window;
  auto nav = std::make_shared<OAKNavigationController>(screen("root"));
  window.setRootViewController(nav);
  // A root set on a window that is not yet visible does not even load.
  EXPECT_TRUE(events->empty());  // not shown before the window is
  window.makeKeyAndVisible();
  nav->pushViewController(screen("detail"));
  nav->popViewController();
  nav->pushViewController(screen("again"));
  window.setRootViewController(nullptr);
  // Push: the old top disappears before the new screen loads and appears. Pop: the leaving screen
  // disappears, then the screen beneath appears again without reloading. Clearing the window's
  // root makes the shown screen disappear.
  EXPECT_EQ(*events, (Events{"root.load", "root.appear", "root.disappear", "detail.load", "detail.appear",
                             "detail.disappear", "root.appear", "root.disappear", "again.load", "again.appear",
                             "again.disappear"}));
}

TEST_F(ContainersTest, PushedScreenMayHideTheTabBar) {
  auto nav = std::make_shared<OAKNavigationController>(screen("root"));
  auto tabs = std::make_shared<OAKTabBarController>();
  // Both navigation controllers become tabs; each list gives one entry per tab, in tab order.
  tabs->setViewControllers({nav, std::make_shared<OAKNavigationController>(screen("second"))}, {"A", "B"},
                           {"tabBar/a_normal", "tabBar/a_normal"}, {"tabBar/a_press", "tabBar/a_press"});
  int tabChanges = 0;
  tabs->changed.connect([&] { ++tabChanges; });

  // A screen that does not ask to hide the bar leaves it shown.
  nav->pushViewController(screen("plain"));
  EXPECT_FALSE(tabs->isTabBarHidden());
  auto hiding = screen("hiding");
  hiding->setHidesBottomBarWhenPushed(true);
  nav->pushViewController(hiding);
  // The navigation controller takes the flag from its top screen, and the tab bar controller takes
  // it from the selected tab.
  EXPECT_TRUE(nav->isTabBarHidden());
  EXPECT_TRUE(tabs->isTabBarHidden());
  EXPECT_GT(tabChanges, 0);  // the bar learns of its tab's change
  tabs->setSelectedIndex(1);
  // Tab 1's stack hides nothing, so switching to it shows the bar; popping the hiding screen on
  // tab 0 shows it there too.
  EXPECT_FALSE(tabs->isTabBarHidden());
  tabs->setSelectedIndex(0);
  nav->popViewController();
  EXPECT_FALSE(tabs->isTabBarHidden());
}

TEST_F(ContainersTest, TabItemsComeFromTheTheme) {
  auto tabs = std::make_shared<OAKTabBarController>();
  auto first = screen("first"), second = screen("second");
  tabs->setViewControllers({first, second}, {"考试", "我"}, {"tabBar/a_normal", "tabBar/missing"},
                           {"tabBar/a_press", "tabBar/missing"});
  ASSERT_TRUE(first->tabBarItem());
  EXPECT_EQ(first->tabBarItem()->title, "考试");
  // The image name is resolved against the active theme's bundle with the @2x suffix added.
  EXPECT_EQ(first->tabBarItem()->unselectedImage(), bundle("Day") / "tabBar/a_normal@2x.png");
  EXPECT_EQ(first->tabBarItem()->selectedImage(), bundle("Day") / "tabBar/a_press@2x.png");
  // A missing image: no icon, the title stays.
  EXPECT_EQ(second->tabBarItem()->title, "我");
  // A name the theme has no image for leaves both images empty instead of failing.
  EXPECT_FALSE(second->tabBarItem()->normalImage);
  EXPECT_FALSE(second->tabBarItem()->highlightedImage);
  EXPECT_EQ(second->tabBarController(), tabs.get());
  EXPECT_EQ(tabs->selectedViewController(), first.get());
  // An index past the two tabs is ignored and the selection stays at 0.
  tabs->setSelectedIndex(5);
  EXPECT_EQ(tabs->selectedIndex(), 0u);

  // Lists shorter than the screens: the missing title and names count as empty.
  auto third = screen("third");
  // Empty image lists and a single title for two screens are accepted; the screen without a title
  // gets "".
  tabs->setViewControllers({first, third}, {"only"}, {}, {});
  EXPECT_EQ(third->tabBarItem()->title, "");
  EXPECT_EQ(tabs->viewControllers().size(), 2u);
}

TEST_F(ContainersTest, ContainersFollowThemeChangesUntilDestroyed) {
  auto nav = std::make_shared<OAKNavigationController>(screen("root"));
  auto tabs = std::make_shared<OAKTabBarController>();
  tabs->setViewControllers({nav}, {"A"}, {"tabBar/a_normal"}, {"tabBar/a_press"});
  auto page = screen("page");

  // Each value comes from the Day entries written in SetUp, e.g. "26,154,174,1" becomes
  // Color::rgb(26, 154, 174).
  EXPECT_EQ(nav->barTintColor, Color::rgb(26, 154, 174));
  EXPECT_EQ(nav->titleColor, Color::rgb(255, 255, 255));
  EXPECT_EQ(nav->titleFont, Font{18});
  EXPECT_EQ(tabs->barTintColor, Color::rgb(250, 250, 250));
  EXPECT_EQ(tabs->itemTitleSelectedColor, Color::rgb(26, 154, 174));
  EXPECT_EQ(tabs->itemTitleNormalColor, Color::rgb(142, 142, 147));
  EXPECT_EQ(tabs->backgroundImage, bundle("Day") / "tabBarBackgroundImage@2x.png");
  EXPECT_EQ(page->backgroundColor(), Color::rgb(240, 240, 240));
  EXPECT_FALSE(nav->translucent);
  EXPECT_FALSE(tabs->translucent);

  int navChanges = 0;
  nav->changed.connect([&] { ++navChanges; });
  // Switching themes pushes new values into existing containers and screens right away, with one
  // `changed` emit per switch.
  OAKThemeManager::sharedInstence().useTheme("Night", 0);
  EXPECT_EQ(nav->barTintColor, Color::rgb(0, 0, 0));
  // A style the new theme lacks clears the colour instead of keeping Day's.
  EXPECT_FALSE(nav->titleColor);  // the new theme has none: platform default
  EXPECT_EQ(tabs->barTintColor, Color::rgb(20, 20, 20));
  EXPECT_EQ(page->backgroundColor(), Color::rgb(10, 10, 10));
  // Night has no background image: the bar keeps the one it had.
  EXPECT_EQ(tabs->backgroundImage, bundle("Day") / "tabBarBackgroundImage@2x.png");
  EXPECT_EQ(navChanges, 1);
  // A screen made later starts with the current colour.
  EXPECT_EQ(screen("later")->backgroundColor(), Color::rgb(10, 10, 10));

  auto& center = platform::notificationCenter();
  // Four ThemeChanged observers: the navigation controller, the tab bar controller, the root
  // screen the stack holds, and page. The "later" screen was destroyed in the statement above and
  // no longer counts.
  EXPECT_EQ(events::observerCount<events::ThemeChanged>(center), 4u);  // nav, tabs, root, page
  page.reset();
  tabs.reset();
  nav.reset();
  // Releases are deferred, so the observers are gone only after the loop runs.
  loop().runUntilIdle();
  EXPECT_EQ(events::observerCount<events::ThemeChanged>(center), 0u);
  OAKThemeManager::sharedInstence().useTheme("Day", 0);  // nothing left to call
}

TEST_F(ContainersTest, ScanButtonPushesTheSignUpScreenWithoutTabBar) {
  std::weak_ptr<OAKViewController> made;
  auto root = screen("root");
  // The maker runs when the button is tapped; `made` lets the test see whether its screen is still
  // held afterwards.
  root->addScanBtn([&] {
    auto scan = std::make_shared<RecordingScreen>("scan", events);
    made = scan;
    return scan;
  });
  ASSERT_TRUE(root->rightBarButtonItem());
  EXPECT_EQ(root->rightBarButtonItem()->imageName, "Scan code");
  EXPECT_EQ(root->rightBarButtonItem()->image, bundle("Day") / "Scan code@2x.png");
  // An image-only button: its name says what it does.
  EXPECT_EQ(root->rightBarButtonItem()->accessibilityLabel, "扫码报名");

  // Not on a stack: nothing to push onto.
  EXPECT_TRUE(root->tapRightBarButton());
  EXPECT_TRUE(made.expired());

  auto nav = std::make_shared<OAKNavigationController>(root);
  auto tabs = std::make_shared<OAKTabBarController>();
  tabs->setViewControllers({nav}, {"A"}, {""}, {""});
  EXPECT_TRUE(root->tapRightBarButton());
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_EQ(nav->topViewController(), made.lock().get());
  EXPECT_TRUE(nav->lastChangeAnimated());
  // The scan screen hides the tab bar, and the push is animated.
  EXPECT_TRUE(tabs->isTabBarHidden());

  // Without a maker nothing is pushed.
  root->addScanBtn(nullptr);
  nav->popViewController();
  // Calls the sign-up handler directly; with the maker cleared, the stack keeps only the root.
  root->didsignupButtonClicked();
  EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(ContainersTest, ScreenMayPopItselfFromItsOwnButton) {
  auto nav = std::make_shared<OAKNavigationController>(screen("root"));
  std::weak_ptr<RecordingScreen> detail;
  {
    auto d = screen("detail");
    detail = d;
    OAKBarButtonItem back;
    back.imageName = "naviBar/btn_back_normal";
    // The action holds the stack strongly but holds the screen only by raw pointer, so it does not
    // keep its own screen alive.
    back.action = [nav, raw = d.get()] {
      nav->popToRootViewController();
      // Popping only schedules the release, so the raw pointer is still valid within this action.
      raw->setTitle("left");  // still alive while its action runs
    };
    d->setLeftBarButtonItem(back);
    nav->pushViewController(d);
  }
  EXPECT_TRUE(detail.lock()->tapLeftBarButton());
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  loop().runUntilIdle();
  // Only after the loop runs is the detail screen destroyed.
  EXPECT_TRUE(detail.expired());
  // A screen with no left button returns false from the tap.
  EXPECT_FALSE(nav->viewControllers()[0]->tapLeftBarButton());  // no button
}

TEST_F(ContainersTest, WindowReplacesAndDiscardsItsRoot) {
  OAKWindow window;
  window.makeKeyAndVisible();
  int changes = 0;
  window.changed.connect([&] { ++changes; });
  std::weak_ptr<OAKViewController> first;
  {
    auto s = screen("first");
    first = s;
    window.setRootViewController(s);
  }
  window.setRootViewController(screen("second"));
  // The window's release of its old root is deferred like a pop: the screen survives until the
  // loop runs.
  EXPECT_FALSE(first.expired());  // released on the next turn of the loop
  loop().runUntilIdle();
  EXPECT_TRUE(first.expired());
  // One `changed` emit for each of the two setRootViewController calls.
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(*events, (Events{"first.load", "first.appear", "first.disappear", "second.load", "second.appear"}));
  // A window's background defaults to white with full alpha.
  EXPECT_EQ(window.backgroundColor, Color::white(1));
}

TEST_F(ContainersTest, RotationIsAnsweredByTheShownScreen) {
  auto nav = std::make_shared<OAKNavigationController>(screen("root"));
  // A stack answers for its top screen, and a plain screen declines rotation and allows portrait
  // only.
  EXPECT_FALSE(nav->shouldAutorotate());
  EXPECT_EQ(nav->supportedInterfaceOrientations(), OAKInterfaceOrientationMask::portrait);
  auto tabs = std::make_shared<OAKTabBarController>();
  // With no tabs there is no screen to ask, so the platform's answer is used.
  EXPECT_TRUE(tabs->shouldAutorotate());  // no tabs: the platform's answer
  tabs->setViewControllers({nav}, {"A"}, {""}, {""});
  // With tabs, the selected tab's stack answers, which in turn asks its top screen.
  EXPECT_EQ(tabs->supportedInterfaceOrientations(), OAKInterfaceOrientationMask::portrait);
}

}  // namespace
}  // namespace quizdeck
