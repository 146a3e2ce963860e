// Start-up and navigation with the real screens and services: the requests
// the delegate sends go to a scripted request queue the test answers, the
// sign-on screen runs on a scripted web view.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "analytics/Analytics.h"
#include "app/AppDelegate.h"
#include "app/ServerSetupViewController.h"
#include "core/QZUserManager.h"
#include "exam/QZExamAnswerViewController.h"
#include "exam/QZExamDetailViewController.h"
#include "exam/QZExamQuestionViewController.h"
#include "support/Log.h"
#include "core/ServerConfig.h"
#include "gateway/KELUserDefault.h"
#include "platform/CookieJar.h"
#include "platform/ApplicationNotifications.h"
#include "platform/Platform.h"
#include "platform/headless/ScriptedHttpQueue.h"
#include "platform/headless/ScriptedWebView.h"
#include "platform/headless/SwitchReachability.h"
#include "screens/QZMineViewController.h"
#include "testing/HeadlessTest.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

using platform::headless::ScriptedHttpQueue;
using testing::HeadlessTest;

class AppDelegateTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    queue = std::make_shared<ScriptedHttpQueue>();
    platform().httpQueue = queue;
    platform().cookieJar = std::make_shared<platform::CookieJar>(platform().clock);
    platform().webViewFactory = std::make_shared<platform::headless::ScriptedWebViewFactory>();
    platform().reachability = std::make_shared<platform::headless::SwitchReachability>();
    platform().install();
    ServerConfig::use(ServerConfig::allAt(kServers));
    app = std::make_unique<AppDelegate>();
  }
  static constexpr const char* kServers = "http://127.0.0.1:8765";
  void TearDown() override {
    app.reset();
    HeadlessTest::TearDown();
  }

  KELLoginViewController* loginScreen() const {
    return dynamic_cast<KELLoginViewController*>(app->window().rootViewController().get());
  }
  OAKNavigationController* tab(std::size_t i) const {
    return dynamic_cast<OAKNavigationController*>(app->mainTabBar()->viewControllers().at(i).get());
  }
  void signIn() {
    app->loginViewControllerDidLoginSuccess(std::string("u-42"), std::string("alice"), std::string("s3cret"));
    loop().runUntilIdle();
  }
  // The addresses of the requests still waiting, oldest first.
  std::vector<std::string> pendingUrls() const {
    std::vector<std::string> urls;
    for (const auto& op : queue->pending()) urls.push_back(op->request.url);
    return urls;
  }
  bool pendingWith(const std::string& fragment) const {
    const auto urls = pendingUrls();
    return std::any_of(urls.begin(), urls.end(), [&](const auto& u) { return u.find(fragment) != std::string::npos; });
  }
  // Answers the maintenance notice with `body`, or fails it as a lost
  // connection when `status` is 0.
  void answerMaintenance(const std::string& body, int status = 200) {
    queue->answer(ServerConfig::current().portalBase + "/maintain_notice.json", status,
                  platform::http_error::kNotConnectedToInternet, body);
    loop().runUntilIdle();
  }
  // The cookie the sign-on page leaves behind.
  static void setSignOnCookie() {
    platform::Cookie cookie;
    cookie.name = "CASTGC";
    cookie.value = "tgt";
    cookie.domain = "127.0.0.1";
    platform::cookieJar().setCookie(cookie);
  }
  std::vector<std::string> errorOverlays() {
    std::vector<std::string> texts;
    for (const auto& o : presenter().overlays)
      if (o.kind == platform::headless::RecordingPresenter::Overlay::error) texts.push_back(o.text);
    return texts;
  }

  std::shared_ptr<ScriptedHttpQueue> queue;
  std::unique_ptr<AppDelegate> app;
};

TEST_F(AppDelegateTest, LaunchEndsOnTheSignOnScreenEvenWithAStoredSession) {
  QZUserManager::sharedInstence().setUserId(std::string("u-1"));
  QZUserManager::sharedInstence().setLogin(std::string("bob"));
  KELUserDefault::sharedUserDefault().setUserId("u-1");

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
  // The sign-on screen probes the session page, then the session key is
  // renewed, the version checked and the launch logged by analytics, in
  // that order; no maintenance check.
  const auto urls = pendingUrls();
  ASSERT_EQ(urls.size(), 4u) << ::testing::PrintToString(urls);
  EXPECT_EQ(urls[0], "http://127.0.0.1:8765/external-session/40007");
  EXPECT_NE(urls[1].find("/40007/u-1/"), std::string::npos) << urls[1];
  EXPECT_EQ(urls[2], "http://127.0.0.1:8765/Check/40007/iphone");
  EXPECT_EQ(urls[3], "http://127.0.0.1:8765/app_logs");
  EXPECT_TRUE(Analytics::sharedInstence().isStarted());
  loop().runUntilIdle();
  EXPECT_TRUE(errorOverlays().empty());
}

TEST_F(AppDelegateTest, AddressesComeFromTheServerConfiguration) {
  ServerConfig config = ServerConfig::allAt("https://exam.example.org");
  config.ssoBase = "https://sso.example.org/";
  config.gatewayBase = "https://gateway.example.org:8443";
  ServerConfig::use(config);
  app->applicationDidFinishLaunching();
  ASSERT_NE(loginScreen(), nullptr);
  EXPECT_EQ(loginScreen()->loginUrl(), "https://sso.example.org/cas/login");
  EXPECT_EQ(loginScreen()->loadingUrl(), "https://gateway.example.org:8443/external-session/40007");
  EXPECT_TRUE(loginScreen()->insecureNotice().empty());
}

// Without usable servers the window says what is missing and how to
// configure it, and nothing at all is sent: no probe, no session renewal, no
// version check, no analytics, not even after a hand-off or a return to the
// foreground. Plain http to another machine counts as unusable unless the
// configuration allows it, and then the sign-on screen says so.
TEST_F(AppDelegateTest, WithoutUsableServersNothingIsSent) {
  struct Case {
    const char* name;
    ServerConfig config;
    std::size_t problems;
  };
  ServerConfig plain = ServerConfig::allAt("http://exam.example.org");
  ServerConfig partial = ServerConfig::allAt("https://exam.example.org");
  partial.autoUpdateBase.clear();
  const Case cases[] = {
      {"nothing configured", ServerConfig{}, 1},
      {"plain http to another machine", plain, 1},
      {"one address missing", partial, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.reset();
    queue->cancelAll();
    ServerConfig::use(c.config);
    KELUserDefault::sharedUserDefault().setUserId("u-1");  // a remembered user
    prefs().setValue(KELLoginViewController::kUserNameKey, std::string("alice"));
    prefs().setValue(KELLoginViewController::kPasswordKey, std::string("s3cret"));
    app = std::make_unique<AppDelegate>();
    EXPECT_TRUE(app->applicationDidFinishLaunching());
    app->applicationOpenURL("quizdeck://login*&*bob*&*pw");
    platform::notificationCenter().post(platform::kApplicationWillEnterForegroundNotification);
    app->applicationWillEnterForeground();
    loop().runUntilIdle();
    EXPECT_TRUE(queue->pending().empty()) << ::testing::PrintToString(pendingUrls());
    EXPECT_EQ(loginScreen(), nullptr);
    auto* page = dynamic_cast<ServerSetupViewController*>(app->window().rootViewController().get());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "未配置服务器");
    EXPECT_EQ(page->problems().size(), c.problems);
    bool namesFlag = false, namesFile = false;
    for (const auto& line : page->howTo()) {
      namesFlag = namesFlag || line.find("--server") != std::string::npos;
      namesFile = namesFile || line.find("--config") != std::string::npos;
    }
    EXPECT_TRUE(namesFlag && namesFile);
  }

  // Allowed explicitly: the sign-on screen shows and warns.
  app.reset();
  plain.allowInsecureHttp = true;
  ServerConfig::use(plain);
  app = std::make_unique<AppDelegate>();
  app->applicationDidFinishLaunching();
  ASSERT_NE(loginScreen(), nullptr);
  EXPECT_EQ(loginScreen()->insecureNotice(), KELLoginViewController::kInsecureNotice);
  EXPECT_FALSE(queue->pending().empty());
}

TEST_F(AppDelegateTest, SignOnStoresTheUserAndShowsTheThreeTabs) {
  app->applicationDidFinishLaunching();
  queue->cancelAll();
  signIn();

  const auto& user = QZUserManager::sharedInstence();
  EXPECT_EQ(user.userId(), "u-42");
  EXPECT_EQ(user.login(), "alice");
  EXPECT_EQ(user.password(), "s3cret");
  EXPECT_EQ(prefs().persisted().count("OAUserManagerLogin"), 1u);
  // The maintenance check, and the personal page fetching the user's details.
  EXPECT_TRUE(pendingWith("/maintain_notice.json"));
  EXPECT_TRUE(pendingWith("qzdeck.appservice.individualcenter.getuserinfo")) << ::testing::PrintToString(pendingUrls());
  EXPECT_FALSE(pendingWith("/Check/"));

  OAKTabBarController* tabs = app->mainTabBar();
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->viewControllers().size(), 3u);
  EXPECT_EQ(tabs->selectedIndex(), 0u);
  const std::string titles[] = {"考试", "查成绩", "我"};
  const std::string icons[] = {"test", "checkresult", "me"};
  const auto bundle = platform().paths->resourceDir() / "ThemeDefault.bundle" / "tabBar";
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(titles[i]);
    tabs->setSelectedIndex(i);
    auto* nav = tab(i);
    ASSERT_NE(nav, nullptr);
    const auto& item = nav->tabBarItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->title, titles[i]);
    EXPECT_EQ(item->normalImage, bundle / ("tabbarcontroller_icon_" + icons[i] + "_normal@2x.png"));
    EXPECT_EQ(item->highlightedImage, bundle / ("tabbarcontroller_icon_" + icons[i] + "_press@2x.png"));
    EXPECT_EQ(nav->isBackSwipeEnabled(), i != 0);  // off on the first tab only
    ASSERT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_EQ(nav->viewControllers()[0]->title(), titles[i]);
    const auto& scan = nav->viewControllers()[0]->rightBarButtonItem();
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->imageName, "Scan code");
    EXPECT_TRUE(scan->image);
    EXPECT_EQ(scan->accessibilityLabel, "扫码报名");  // an image-only control has a name
    EXPECT_TRUE(nav->barTintColor);  // themed
  }
  EXPECT_TRUE(tabs->barTintColor);
  EXPECT_TRUE(tabs->viewControllers()[2]->isVisible());
  EXPECT_FALSE(tabs->viewControllers()[0]->isVisible());
}

TEST_F(AppDelegateTest, FirstTabIsShownAfterSignOn) {
  app->applicationDidFinishLaunching();
  signIn();
  EXPECT_EQ(app->mainTabBar()->selectedIndex(), 0u);
  EXPECT_TRUE(app->mainTabBar()->viewControllers()[0]->isVisible());
  EXPECT_FALSE(app->mainTabBar()->viewControllers()[1]->isVisible());
}

// The personal page's sheet: "确定" ends on the sign-on screen with the
// session and the sign-on cookies gone.
TEST_F(AppDelegateTest, PersonalPageSignsOutThroughTheApplication) {
  app->applicationDidFinishLaunching();
  signIn();
  setSignOnCookie();
  app->mainTabBar()->setSelectedIndex(2);
  auto* mine = dynamic_cast<QZMineViewController*>(tab(2)->topViewController());
  ASSERT_NE(mine, nullptr);
  mine->didSelectRow(2, 0);
  ASSERT_TRUE(presenter().press(0));
  loop().runUntilIdle();
  EXPECT_EQ(app->mainTabBar(), nullptr);
  ASSERT_NE(loginScreen(), nullptr);
  EXPECT_TRUE(loginScreen()->isLogout());
  EXPECT_TRUE(platform::cookieJar().cookies().empty());
  EXPECT_EQ(QZUserManager::sharedInstence().userId(), std::nullopt);
}

TEST_F(AppDelegateTest, ScanButtonOfEachTabRootOpensTheSignUpScreen) {
  app->applicationDidFinishLaunching();
  signIn();
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    app->mainTabBar()->setSelectedIndex(i);
    auto* nav = tab(i);
    EXPECT_TRUE(nav->viewControllers()[0]->tapRightBarButton());
    ASSERT_EQ(nav->viewControllers().size(), 2u);
    EXPECT_EQ(nav->topViewController()->title(), "报名");
    EXPECT_TRUE(nav->topViewController()->hidesBottomBarWhenPushed());
    EXPECT_TRUE(app->mainTabBar()->isTabBarHidden());
    // A second screen each time: the first stays until it is popped.
    nav->popToRootViewController(false);
    EXPECT_FALSE(app->mainTabBar()->isTabBarHidden());
  }
}

TEST_F(AppDelegateTest, MaintenanceValues) {
  struct Case {
    nlohmann::json value;
    bool shows;
  };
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
  // Through the sign-on and the real notice: the overlay appears only for a
  // value under "40007" that reads as true.
  const std::vector<std::pair<std::string, bool>> notices = {
      {R"({"40007":0})", false}, {R"({"50001":true})", false}, {R"({"40007":"YES"})", true}};
  for (const auto& [notice, shows] : notices) {
    SCOPED_TRACE(notice);
    presenter().overlays.clear();
    signIn();
    answerMaintenance(notice);
    EXPECT_EQ(errorOverlays(), shows ? std::vector<std::string>{"系统正在维护中，请稍后再试"} : std::vector<std::string>{});
    EXPECT_NE(app->mainTabBar(), nullptr);  // the main interface stays
  }
}

TEST_F(AppDelegateTest, FailedMaintenanceRequestShowsItsMessage) {
  signIn();
  answerMaintenance("", 0);
  EXPECT_EQ(errorOverlays(), std::vector<std::string>{"似乎已断开与互联网的连接。"});
  EXPECT_NE(app->mainTabBar(), nullptr);
}

TEST_F(AppDelegateTest, LogoutClearsEverythingAndShowsTheSignOnScreen) {
  app->applicationDidFinishLaunching();
  signIn();
  setSignOnCookie();
  app->logout();
  EXPECT_TRUE(platform::cookieJar().cookies().empty());  // the sign-on cookies are gone
  EXPECT_FALSE(QZUserManager::sharedInstence().userId());
  EXPECT_FALSE(QZUserManager::sharedInstence().login());
  ASSERT_NE(loginScreen(), nullptr);
  EXPECT_TRUE(loginScreen()->isLogout());
  EXPECT_EQ(app->mainTabBar(), nullptr);
}

// With nobody signed in, a hand-off stores the name and password for the
// sign-on screen (three pieces exactly) and shows it.
TEST_F(AppDelegateTest, UrlHandOffWithNobodySignedIn) {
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
    prefs().removeAll();
    prefs().synchronize();
    QZUserManager::sharedInstence().setUserId(std::string("u-stale"));
    EXPECT_TRUE(app->applicationOpenURL(c.url));
    EXPECT_TRUE(presenter().openAlerts().empty()) << "nothing to ask";
    EXPECT_EQ(prefs().persisted().count("preLoginUserName"), c.name ? 1u : 0u);
    EXPECT_EQ(prefs().stringForKey("preLoginUserName"), c.name);
    EXPECT_EQ(prefs().stringForKey("preLoginUserPSW"), c.password);
    EXPECT_FALSE(QZUserManager::sharedInstence().userId());
    ASSERT_NE(loginScreen(), nullptr);
    EXPECT_FALSE(loginScreen()->isLogout());
  }
}

// While someone is signed in, a link asks first, naming both accounts;
// "取消" and Escape change nothing, only "切换账号" switches. An address
// without credentials is ignored. The address is never logged.
TEST_F(AppDelegateTest, UrlHandOffWhileSignedInAsksFirst) {
  log::LogCapture logs;
  app->applicationDidFinishLaunching();
  signIn();
  QZUserManager::sharedInstence().setDisplayName(std::string("张三"));
  prefs().removeAll();
  auto unchanged = [&] {
    EXPECT_NE(app->mainTabBar(), nullptr);
    EXPECT_EQ(QZUserManager::sharedInstence().userId(), "u-42");
    EXPECT_FALSE(prefs().stringForKey("preLoginUserPSW"));
    EXPECT_TRUE(presenter().openAlerts().empty());
  };
  const std::function<void()> answers[] = {
      [&] { ASSERT_TRUE(presenter().dismiss()); },  // Escape
      [&] { ASSERT_TRUE(presenter().press(0)); },   // "取消"
  };
  for (const auto& answer : answers) {
    ASSERT_TRUE(app->applicationOpenURL("quizdeck://login*&*bob*&*pw-bob"));
    ASSERT_EQ(presenter().openAlerts().size(), 1u);
    const auto& alert = *presenter().openAlerts()[0];
    EXPECT_EQ(alert.title, "切换账号");
    EXPECT_NE(alert.message.find("张三（alice）"), std::string::npos) << alert.message;
    EXPECT_NE(alert.message.find("bob"), std::string::npos) << alert.message;
    EXPECT_EQ(alert.message.find("pw-bob"), std::string::npos) << "the password is not shown";
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"取消", "切换账号"}));
    EXPECT_EQ(alert.cancelIndex, 0);
    answer();
    loop().runUntilIdle();
    unchanged();
  }
  EXPECT_TRUE(app->applicationOpenURL("quizdeck://login*&*bob"));
  unchanged();

  ASSERT_TRUE(app->applicationOpenURL("quizdeck://login*&*bob*&*pw-bob"));
  ASSERT_TRUE(presenter().press(1));
  loop().runUntilIdle();
  EXPECT_EQ(app->mainTabBar(), nullptr);
  ASSERT_NE(loginScreen(), nullptr);
  EXPECT_EQ(prefs().stringForKey("preLoginUserName"), "bob");
  EXPECT_EQ(prefs().stringForKey("preLoginUserPSW"), "pw-bob");
  EXPECT_FALSE(QZUserManager::sharedInstence().userId());
  for (const auto& line : logs.lines()) EXPECT_EQ(line.find("pw-bob"), std::string::npos) << line;
}

// During an exam (the entry screen with its paper, the question pages, the
// answer card before its result) a link is refused with a message and
// nothing changes; elsewhere in the tabs it is asked about.
TEST_F(AppDelegateTest, UrlHandOffDuringAnExamIsRefused) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<OAKViewController>()> screen;
    bool refused;
  };
  const Case cases[] = {
      {"question pages", [] { return std::make_shared<QZExamQuestionViewController>(); }, true},
      {"answer card", [] { return std::make_shared<QZExamAnswerViewController>(); }, true},
      {"entry screen with its paper",
       [] {
         auto entry = std::make_shared<QZExamDetailViewController>();
         entry->startButton().setState(QZExamDetailViewController::start);
         return entry;
       },
       true},
      {"entry screen before the download",
       [] {
         auto entry = std::make_shared<QZExamDetailViewController>();
         entry->startButton().setState(QZExamDetailViewController::download);
         return entry;
       },
       false},
  };
  app->applicationDidFinishLaunching();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    signIn();
    presenter().overlays.clear();
    prefs().removeAll();
    auto screen = c.screen();
    for (std::size_t tabIndex : {0u, 2u}) {
      tab(tabIndex)->pushViewController(screen, false);
      EXPECT_EQ(app->isTakingAnExam(), c.refused);
      ASSERT_TRUE(app->applicationOpenURL("quizdeck://login*&*bob*&*pw-bob"));
      loop().runUntilIdle();
      EXPECT_EQ(presenter().openAlerts().size(), c.refused ? 0u : 1u);
      EXPECT_EQ(errorOverlays(), c.refused ? std::vector<std::string>{AppDelegate::kHandOffDuringExam}
                                           : std::vector<std::string>{});
      if (!c.refused) {
        // The exam may begin while the question is open: "切换账号" is
        // refused then too.
        tab(tabIndex)->pushViewController(std::make_shared<QZExamQuestionViewController>(), false);
        ASSERT_TRUE(presenter().press(1));
        loop().runUntilIdle();
        EXPECT_EQ(errorOverlays(), std::vector<std::string>{AppDelegate::kHandOffDuringExam});
        tab(tabIndex)->popViewController(false);
      }
      EXPECT_EQ(tab(tabIndex)->topViewController(), screen.get());
      EXPECT_NE(app->mainTabBar(), nullptr);
      EXPECT_EQ(QZUserManager::sharedInstence().userId(), "u-42");
      EXPECT_FALSE(prefs().stringForKey("preLoginUserPSW"));
      tab(tabIndex)->popToRootViewController(false);
      presenter().overlays.clear();
      loop().runUntilIdle();
    }
  }
}

TEST_F(AppDelegateTest, SigningInTwiceBuildsFreshTabs) {
  signIn();
  std::weak_ptr<OAKViewController> firstTabs = app->window().rootViewController();
  std::weak_ptr<OAKViewController> firstExamList = tab(0)->viewControllers()[0];
  signIn();
  EXPECT_NE(app->window().rootViewController(), firstTabs.lock());
  loop().runUntilIdle();
  EXPECT_TRUE(firstTabs.expired());
  EXPECT_TRUE(firstExamList.expired());
  // Only the live screens follow the theme.
  EXPECT_EQ(platform::notificationCenter().observerCount(kOAKNotificationThemeChanged), 1u + 3u + 3u);
}

// The shell posts the foreground notification and then calls the delegate:
// the engine renews the session key on the notification, the delegate checks
// the version, and nothing is renewed twice.
TEST_F(AppDelegateTest, ReturningToTheForegroundRenewsTheSessionOnceThenChecksTheVersion) {
  KELUserDefault::sharedUserDefault().setUserId("u-1");
  app->applicationDidFinishLaunching();
  queue->cancelAll();
  platform::notificationCenter().post(platform::kApplicationWillEnterForegroundNotification);
  app->applicationWillEnterForeground();
  const auto urls = pendingUrls();
  ASSERT_EQ(urls.size(), 2u) << ::testing::PrintToString(urls);
  EXPECT_NE(urls[0].find("/40007/u-1/"), std::string::npos) << urls[0];
  EXPECT_EQ(urls[1], "http://127.0.0.1:8765/Check/40007/iphone");
}

TEST_F(AppDelegateTest, SharedDelegateIsTheLiveOne) {
  EXPECT_EQ(AppDelegate::sharedDelegate(), app.get());
  app.reset();
  EXPECT_EQ(AppDelegate::sharedDelegate(), nullptr);
}

}  // namespace
}  // namespace quizdeck
