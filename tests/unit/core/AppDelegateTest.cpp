/*
 * Tests app launch, sign-on, the maintenance check after sign-on, logout, URL hand-off, repeated
 * sign-on, returning to the foreground and the shared delegate, plus ServerConfig parsing. The
 * fixture replaces each AppServices hook with a lambda that appends a tag to `calls`, so tests
 * compare the exact order of hook calls. The maintenance hook answers only when the main loop
 * runs, using whatever `maintenanceValue` or `maintenanceError` holds at that moment. Tests
 * therefore run the loop, which `signIn` does, before checking overlays. Singletons such as
 * QZUserManager, the theme manager, the prefs store and ServerConfig are read directly to observe
 * what the delegate changed.
 */
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/AppDelegate.h"
#include "core/PlaceholderScreens.h"
#include "core/QZHTTPEngine.h"
#include "core/QZUserManager.h"
#include "core/ServerConfig.h"
#include "gateway/KELUserDefault.h"
#include "platform/ApplicationNotifications.h"
#include "platform/Platform.h"
#include "platform/headless/ScriptedHttpQueue.h"
#include "testing/HeadlessTest.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

using testing::HeadlessTest;

class AppDelegateTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    AppServices services = AppServices::placeholders();
    services.updateSession = [this] { calls.push_back("updateSession"); };
    services.autoUpdate = [this] { calls.push_back("autoUpdate"); };
    services.startAnalytics = [this](const std::string& key, const std::string& channel) {
      calls.push_back("analytics " + key + " " + channel);
    };
    services.registerConsoleLogger = [this] { calls.push_back("logger"); };
    services.deleteCookies = [this] { calls.push_back("deleteCookies"); };
    // Completion and failure are captured by value so the posted task can outlive this call; the
    // error field is read when the task runs, not when the request is made.
    services.requestServerMaintenanceStatus = [this](AppServices::MaintenanceCompletion completion,
                                                     AppServices::MaintenanceFailure failure) {
      calls.push_back("maintenance");
      // The answer arrives later on the main loop, as from the network.
      loop().post([this, completion, failure] {
        // An error wins over a value, so a test that sets both sees only the failure path.
        if (maintenanceError) failure(*maintenanceError);
        else completion(maintenanceValue);
      });
    };
    // Building the delegate does not launch it; tests call applicationDidFinishLaunching
    // themselves, and some only sign in.
    app = std::make_unique<AppDelegate>(std::move(services));
  }
  void TearDown() override {
    // The delegate is destroyed first, while the headless platform it was built on is still
    // installed.
    app.reset();
    HeadlessTest::TearDown();
  }

  PlaceholderLoginScreen* loginScreen() const {
    // Yields null whenever the root is something else, such as the tab bar after sign-on, so
    // callers assert non-null before using it.
    return dynamic_cast<PlaceholderLoginScreen*>(app->window().rootViewController().get());
  }
  void signIn() {
    // Running until idle delivers the deferred maintenance answer, so any overlay it raises is
    // recorded before the caller asserts.
    app->loginViewControllerDidLoginSuccess(std::string("u-42"), std::string("alice"), std::string("s3cret"));
    loop().runUntilIdle();
  }
  std::vector<std::string> errorOverlays() {
    std::vector<std::string> texts;
    for (const auto& o : platform().presenter->overlays)
      if (o.kind == platform::headless::RecordingPresenter::Overlay::error) texts.push_back(o.text);
    return texts;
  }

  std::vector<std::string> calls;
  // Left as JSON null unless a test sets it, and null reads as off in the MaintenanceValues table,
  // so a plain sign-on raises no overlay.
  nlohmann::json maintenanceValue;
  std::optional<KELRequestError> maintenanceError;
  std::unique_ptr<AppDelegate> app;
};

TEST_F(AppDelegateTest, LaunchEndsOnTheSignOnScreenEvenWithAStoredSession) {
  // The stored id and login must not let launch skip the sign-on screen.
  QZUserManager::sharedInstence().setUserId(std::string("u-1"));
  QZUserManager::sharedInstence().setLogin(std::string("bob"));

  EXPECT_TRUE(app->applicationDidFinishLaunching());

  ASSERT_NE(OAKThemeManager::sharedInstence().theme(), nullptr);
  EXPECT_EQ(OAKThemeManager::sharedInstence().theme()->name, "ThemeDefault");
  EXPECT_TRUE(app->window().isKeyAndVisible());
  EXPECT_TRUE(app->window().lightStatusBarContent);
  EXPECT_EQ(app->window().backgroundColor, Color::white(1));
  ASSERT_NE(loginScreen(), nullptr);
  EXPECT_EQ(loginScreen()->loginUrl(), "http://127.0.0.1:8765/cas/login");
  EXPECT_EQ(loginScreen()->loadingUrl(), "http://127.0.0.1:8765/external-session/40007");
  EXPECT_FALSE(loginScreen()->isLogout());
  EXPECT_EQ(loginScreen()->delegate(), app.get());
  // The analytics recorder joins key and channel with spaces; the hook order here is the order
  // launch uses.
  EXPECT_EQ(calls, (std::vector<std::string>{"updateSession", "autoUpdate", "analytics 5a0c1f9e3d7b2e4c8a6f0d13 web",
                                             "logger"}));
  // No maintenance check at launch.
  loop().runUntilIdle();
  // Idling the loop first shows that nothing deferred, such as a maintenance answer, was queued by
  // launch.
  EXPECT_TRUE(errorOverlays().empty());
}

TEST_F(AppDelegateTest, AddressesComeFromTheServerConfiguration) {
  ServerConfig config;
  config.ssoBase = "https://sso.example.org/";
  config.gatewayBase = "http://gateway.example.org:8080";
  ServerConfig::use(config);
  app->applicationDidFinishLaunching();
  ASSERT_NE(loginScreen(), nullptr);
  EXPECT_EQ(loginScreen()->loginUrl(), "https://sso.example.org/cas/login");
  EXPECT_EQ(loginScreen()->loadingUrl(), "http://gateway.example.org:8080/external-session/40007");
}

TEST_F(AppDelegateTest, SignOnStoresTheUserAndShowsTheThreeTabs) {
  app->applicationDidFinishLaunching();
  // Clearing after launch leaves only sign-on's hooks in the log, which must be exactly one
  // maintenance request.
  calls.clear();
  signIn();

  const auto& user = QZUserManager::sharedInstence();
  EXPECT_EQ(user.userId(), "u-42");
  EXPECT_EQ(user.login(), "alice");
  EXPECT_EQ(user.password(), "s3cret");
  // The login is written to the persisted prefs, not only held in memory.
  EXPECT_EQ(prefs().persisted().count("OAUserManagerLogin"), 1u);
  EXPECT_EQ(calls, std::vector<std::string>{"maintenance"});

  OAKTabBarController* tabs = app->mainTabBar();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->viewControllers().size(), 3u);
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  const std::string titles[] = {"考试", "查成绩", "我"};
  const std::string icons[] = {"test", "checkresult", "me"};
  const auto bundle = platform().paths->resourceDir() / "ThemeDefault.bundle" / "tabBar";
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(titles[i]);
    auto* nav = dynamic_cast<OAKNavigationController*>(tabs->viewControllers()[i].get());
    ASSERT_NE(nav, nullptr);
    const auto& item = nav->tabBarItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, titles[i]);
    EXPECT_EQ(item->normalImage, bundle / ("tabbarcontroller_icon_" + icons[i] + "_normal@2x.png"));
    EXPECT_EQ(item->highlightedImage, bundle / ("tabbarcontroller_icon_" + icons[i] + "_press@2x.png"));
    EXPECT_EQ(nav->isBackSwipeEnabled(), i != 0);  // off on the first tab only
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    // Every tab root carries the same scan button on its right side.
    const auto& scan = nav->viewControllers()[0]->rightBarButtonItem();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->imageName, "Scan code");
    EXPECT_TRUE(scan->image);
    EXPECT_TRUE(nav->barTintColor);  // themed
  }
  EXPECT_TRUE(tabs->barTintColor);
  // Only the selected first tab's root is visible.
  EXPECT_TRUE(tabs->viewControllers()[0]->isVisible());
  EXPECT_FALSE(tabs->viewControllers()[1]->isVisible());
}

TEST_F(AppDelegateTest, ScanButtonOfATabRootOpensTheSignUpScreen) {
  // Sign-on alone, with no launch, is enough to build the tabs used here.
  signIn();
  auto* nav = dynamic_cast<OAKNavigationController*>(app->mainTabBar()->viewControllers()[1].get());
  ASSERT_NE(nav, nullptr);
  // Tapping pushes one screen, so the second tab's stack grows from 1 to 2.
  EXPECT_TRUE(nav->viewControllers()[0]->tapRightBarButton());
  ASSERT_EQ(nav->viewControllers().size(), 2u);
  EXPECT_NE(dynamic_cast<PlaceholderQRCodeScanViewController*>(nav->topViewController()), nullptr);
  app->mainTabBar()->setSelectedIndex(1);
  // With the pushed screen on top of the selected tab, the tab bar is expected to be hidden.
  EXPECT_TRUE(app->mainTabBar()->isTabBarHidden());
}

TEST_F(AppDelegateTest, MaintenanceValues) {
  struct Case {
    nlohmann::json value;
    bool shows;
  };
  // Zero in any form, null, empty, "no", "false" and an empty object read as off; any nonzero
  // number (even -2 or 0.5), true, "1", "007", "true" and "YES" read as on, and " yes" still
  // counts despite its leading space.
  const std::vector<Case> cases = {
      {0, false},       {"0", false},    {"false", false}, {nullptr, false}, {"", false},
      {"no", false},    {0.0, false},    {nlohmann::json::object(), false},
      {1, true},        {true, true},    {"1", true},      {"YES", true},    {" yes", true},
      {"true", true},   {"007", true},   {-2, true},       {0.5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(AppDelegate::maintenanceValueIsOn(c.value), c.shows);
  }
  // Through the sign-on: the overlay appears only for a value that reads as true.
  for (const auto& [value, shows] : std::vector<std::pair<nlohmann::json, bool>>{{0, false}, {"YES", true}}) {
    // Overlays are cleared each round so the check sees only that sign-on's overlay.
    platform().presenter->overlays.clear();
    maintenanceValue = value;
    signIn();
    EXPECT_EQ(errorOverlays(), shows ? std::vector<std::string>{"系统正在维护中，请稍后再试"} : std::vector<std::string>{});
    // A maintenance notice only adds an overlay; the tabs built at sign-on stay in place.
    EXPECT_NE(app->mainTabBar(), nullptr);  // the main interface stays
  }
}

TEST_F(AppDelegateTest, FailedMaintenanceRequestShowsItsMessage) {
  maintenanceError = KELRequestError{-123456, "网络连接不可用，请稍后重试"};
  signIn();
  // The failure's message, not its code, becomes the overlay text.
  EXPECT_EQ(errorOverlays(), std::vector<std::string>{"网络连接不可用，请稍后重试"});
  EXPECT_NE(app->mainTabBar(), nullptr);
}

TEST_F(AppDelegateTest, LogoutClearsEverythingAndShowsTheSignOnScreen) {
  app->applicationDidFinishLaunching();
  signIn();
  calls.clear();
  app->logout();
  // Logout calls only the cookie hook, then clears the stored identity and returns to sign-on in
  // logout mode.
  EXPECT_EQ(calls, std::vector<std::string>{"deleteCookies"});
  EXPECT_FALSE(QZUserManager::sharedInstence().userId());
  EXPECT_FALSE(QZUserManager::sharedInstence().login());
  ASSERT_NE(loginScreen(), nullptr);
  EXPECT_TRUE(loginScreen()->isLogout());
  EXPECT_EQ(app->mainTabBar(), nullptr);
}

TEST_F(AppDelegateTest, UrlHandOff) {
  struct Case {
    std::string url;
    std::optional<std::string> name;
    std::optional<std::string> password;
  };
  const std::vector<Case> cases = {
      {"quizdeck://login*&*alice*&*p%40ss*word", "alice", "p%40ss*word"},
      {"quizdeck://login*&*bob", std::nullopt, std::nullopt},
      {"a*&*b*&*c*&*d", std::nullopt, std::nullopt},
      {"quizdeck://login*&**&*", "", ""},
  };
  app->applicationDidFinishLaunching();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Prefs are wiped and synchronized each round so the persisted count reflects this URL only.
    prefs().removeAll();
    prefs().synchronize();
    // Signing in before each URL shows that the hand-off signs the user out and shows sign-on
    // without logout mode.
    signIn();
    EXPECT_TRUE(app->applicationOpenURL(c.url));
    EXPECT_EQ(prefs().persisted().count("preLoginUserName"), c.name ? 1u : 0u);
    EXPECT_EQ(prefs().stringForKey("preLoginUserName"), c.name);
    EXPECT_EQ(prefs().stringForKey("preLoginUserPSW"), c.password);
    EXPECT_FALSE(QZUserManager::sharedInstence().userId());
    ASSERT_NE(loginScreen(), nullptr);
    EXPECT_FALSE(loginScreen()->isLogout());
  }
}

TEST_F(AppDelegateTest, SigningInTwiceBuildsFreshTabs) {
  signIn();
  // Weak pointers watch the first tab bar and its exam list without keeping them alive.
  std::weak_ptr<OAKViewController> firstTabs = app->window().rootViewController();
  std::weak_ptr<OAKViewController> firstExamList =
      dynamic_cast<OAKNavigationController*>(app->mainTabBar()->viewControllers()[0].get())->viewControllers()[0];
  signIn();
  EXPECT_NE(app->window().rootViewController(), firstTabs.lock());
  // Expiry is checked only after the loop idles, so any release posted to the loop has run.
  loop().runUntilIdle();
  EXPECT_TRUE(firstTabs.expired());
  EXPECT_TRUE(firstExamList.expired());
  // Only the live screens follow the theme.
  EXPECT_EQ(platform::notificationCenter().observerCount(kOAKNotificationThemeChanged), 1u + 3u + 3u);
}

// The shell posts the foreground notification and then calls the delegate;
// with the real engine wired in as the shell wires it, that is one renewal.
TEST_F(AppDelegateTest, ReturningToTheForegroundRenewsTheSessionOnceAndChecksTheVersion) {
  // The fixture's delegate is dropped so a new one can be built on a platform that queues HTTP
  // operations instead of answering them.
  app.reset();
  auto queue = std::make_shared<platform::headless::ScriptedHttpQueue>();
  platform().httpQueue = queue;
  // Installing again after swapping the queue makes the real engine send through it.
  platform().install();
  KELUserDefault::sharedUserDefault().setUserId(std::string("u-42"));
  AppServices services = AppServices::placeholders();
  // The real engine renewal is wired in, so renewals show up as queued operations rather than in
  // `calls`.
  services.updateSession = [] { QZHTTPEngine::sharedInstence().updateSession(); };
  services.autoUpdate = [this] { calls.push_back("autoUpdate"); };
  services.registerConsoleLogger = [] {};
  app = std::make_unique<AppDelegate>(std::move(services));
  app->applicationDidFinishLaunching();
  loop().runUntilIdle();
  ASSERT_EQ(queue->operations.size(), 1u) << "launch renews the session key";
  calls.clear();

  platform::notificationCenter().post(platform::kApplicationWillEnterForegroundNotification);
  app->applicationWillEnterForeground();
  loop().runUntilIdle();
  // Posting the notification and calling the delegate together must add a single operation, not
  // one for each.
  EXPECT_EQ(queue->operations.size(), 2u) << "one more renewal, not two";
  EXPECT_EQ(calls, (std::vector<std::string>{"autoUpdate"}));
}

TEST_F(AppDelegateTest, SharedDelegateIsTheLiveOne) {
  // The shared pointer tracks the live delegate and returns to null once it is destroyed.
  EXPECT_EQ(AppDelegate::sharedDelegate(), app.get());
  app.reset();
  EXPECT_EQ(AppDelegate::sharedDelegate(), nullptr);
}

TEST(ServerConfigTest, FromJsonAndJoin) {
  // Keys left out of the JSON keep the sandbox base, as gatewayBase does here.
  const auto config = ServerConfig::fromJson({{"ssoBase", "https://sso.example.org"}, {"portalBase", "http://p/"}});
  ASSERT_TRUE(config);
  EXPECT_EQ(config->ssoBase, "https://sso.example.org");
  EXPECT_EQ(config->gatewayBase, ServerConfig::kSandboxBase);
  EXPECT_EQ(ServerConfig::join(config->portalBase, "/maintain_notice.json"), "http://p/maintain_notice.json");
  EXPECT_EQ(ServerConfig::join("http://p", "x"), "http://p/x");
  // A wrong value type or a non-object input yields no config at all.
  EXPECT_FALSE(ServerConfig::fromJson({{"ssoBase", 5}}));
  EXPECT_FALSE(ServerConfig::fromJson(nlohmann::json::array()));
  // allAt points every base, including the auto-update one, at the same address.
  EXPECT_EQ(ServerConfig::allAt("http://h:1").autoUpdateBase, "http://h:1");
}

}  // namespace
}  // namespace quizdeck
