/*
 * Runs the application shell: launch, sign-on, the main tabs, sign-out, return to the foreground
 * and credentials handed over by URL. Each path that shows a screen replaces the window's root, so
 * the root alone tells the state: the setup page or sign-on screen while nobody is signed in, the
 * tab bar once someone is. Requests go out only when ServerConfig::current() is usable. A
 * LifeGuard token ties the hand-off alert's callback to this delegate's life, and a file-level
 * pointer lets other code reach the live delegate.
 */
#include "app/AppDelegate.h"

#include "analytics/Analytics.h"
#include "app/ServerSetupViewController.h"
#include "core/QZHTTPEngine.h"
#include "core/QZUserManager.h"
#include "core/ServerConfig.h"
#include "exam/QZExamAnswerViewController.h"
#include "exam/QZExamDetailViewController.h"
#include "exam/QZExamQuestionViewController.h"
#include "exam/QZQuestionCell.h"
#include "gateway/CookieManager.h"
#include "platform/Platform.h"
#include "screens/QZExamViewController.h"
#include "screens/QZMineViewController.h"
#include "screens/QZResultViewController.h"
#include "support/Log.h"
#include "support/Text.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKTemplateViewController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {

namespace {

// Set by the constructor; a delegate built later takes it over.
AppDelegate* currentDelegate = nullptr;

}  // namespace

AppDelegate::AppDelegate() { currentDelegate = this; }

AppDelegate::~AppDelegate() {
  // Ended first, so an alert answered during or after destruction finds its token dead and does
  // nothing.
  alive_.end();
  // Cleared only while it still points here, so destroying an older delegate does not erase a
  // newer one.
  if (currentDelegate == this) currentDelegate = nullptr;
  if (platform::isInstalled() && platform::current().notificationCenter)
    platform::notificationCenter().removeObserver(this);
}

AppDelegate* AppDelegate::sharedDelegate() { return currentDelegate; }

bool AppDelegate::applicationDidFinishLaunching() {
  OAKThemeManager::sharedInstence().useTheme(kThemeName, OAKTheme::kBundleType);
  window_.backgroundColor = Color::white(1);
  window_.makeKeyAndVisible();
  window_.lightStatusBarContent = true;
  // The sign-on screen or setup page is in place before any request is sent.
  presentLoginView();
  // Without usable servers nothing is sent at all: no probe, no session
  // renewal, no version check, no analytics.
  if (ServerConfig::current().isUsable()) {
    QZHTTPEngine::sharedInstence().updateSession();
    QZHTTPEngine::sharedInstence().autoUpdate();
    Analytics::startWithAppKey(kAnalyticsAppKey, kAnalyticsChannel);
  }
  // Registered last, with or without usable servers.
  log::registerConsoleLogger();
  return true;
}

void AppDelegate::presentLoginView() { presentLoginView(false); }

void AppDelegate::presentLoginView(bool isLogout) {
  const ServerConfig& config = ServerConfig::current();
  // Returns before a sign-on screen is made, so no address is loaded.
  if (!config.isUsable()) {
    window_.setRootViewController(std::make_shared<ServerSetupViewController>(config));
    return;
  }
  auto screen = std::make_shared<KELLoginViewController>();
  if (config.usesPlainHttpOffThisMachine()) screen->setInsecureNotice(KELLoginViewController::kInsecureNotice);
  screen->setLoginUrl(config.loginUrl(), config.loadingUrl());
  screen->setDelegate(this);
  screen->setIsLogout(isLogout);
  window_.setRootViewController(std::move(screen));
}

void AppDelegate::loginViewControllerDidLoginSuccess(KELLoginViewController& /*screen*/,
                                                     const std::optional<std::string>& userId,
                                                     const std::optional<std::string>& userName,
                                                     const std::optional<std::string>& password) {
  // The screen argument is not used; the same steps run as in the overload without it.
  loginViewControllerDidLoginSuccess(userId, userName, password);
}

void AppDelegate::loginViewControllerDidLoginSuccess(const std::optional<std::string>& userId,
                                                     const std::optional<std::string>& userName,
                                                     const std::optional<std::string>& password) {
  QZUserManager& user = QZUserManager::sharedInstence();
  user.setUserId(userId);
  user.setLogin(userName);
  user.setPassword(password);
  // The user session is filled before the tabs are built, because the personal page reads the
  // user's details as it is made.
  presentMainTab();
  checkMaintenance();
  // Recorded only after the tabs are shown and the maintenance request is sent.
  Analytics::event(kSignOnEvent);
}

void AppDelegate::presentMainTab() {
  // Each root puts its scan button (it opens the QR sign-up screen).
  auto exams = std::make_shared<OAKNavigationController>(std::make_shared<QZExamViewController>());
  auto results = std::make_shared<OAKNavigationController>(std::make_shared<QZResultViewController>());
  // The personal page asks for the user's details as it is made; its sheet
  // signs out through this delegate, which owns the window that holds it.
  auto mine = std::make_shared<OAKNavigationController>(QZMineViewController::create([this] { logout(); }));
  exams->setBackSwipeEnabled(false);

  auto tabs = std::make_shared<OAKTabBarController>();
  // Controllers, titles, normal icons and pressed icons are parallel lists in the same tab order.
  tabs->setViewControllers({exams, results, mine}, {"考试", "查成绩", "我"},
                           {"tabBar/tabbarcontroller_icon_test_normal", "tabBar/tabbarcontroller_icon_checkresult_normal",
                            "tabBar/tabbarcontroller_icon_me_normal"},
                           {"tabBar/tabbarcontroller_icon_test_press", "tabBar/tabbarcontroller_icon_checkresult_press",
                            "tabBar/tabbarcontroller_icon_me_press"});
  window_.setRootViewController(std::move(tabs));
}

void AppDelegate::checkMaintenance() {
  // The answer may come after this delegate is gone; it only needs the
  // presenter.
  QZHTTPEngine::sharedInstence().requestServerMaintenanceStatusWithDestinationTarget(
      std::nullopt,
      [](const std::optional<nlohmann::json>& value) {
        // A missing value shows nothing; neither lambda captures anything of the delegate.
        if (value && maintenanceValueIsOn(*value)) platform::presenter().showError(kMaintenanceMessage);
      },
      [](const KELRequestError& error) { platform::presenter().showError(error.message); });
}

void AppDelegate::logout() {
  // Cookies first, then the user session; presentLoginView(true) shows the sign-on screen as after
  // a log-out.
  CookieManager::deleteCookie();
  QZUserManager::sharedInstence().clearUser();
  presentLoginView(true);
}

void AppDelegate::applicationWillEnterForeground() {
  // Without usable servers a return to the foreground sends nothing either.
  if (!ServerConfig::current().isUsable()) return;
  QZHTTPEngine::sharedInstence().autoUpdate();
}

bool AppDelegate::applicationOpenURL(const std::string& url) {
  // The address carries a password: it is never logged, not even here.
  std::vector<std::string> pieces;
  const std::string separator = kHandOffSeparator;
  std::size_t start = 0;
  while (true) {
    const std::size_t found = url.find(separator, start);
    if (found == std::string::npos) {
      pieces.push_back(url.substr(start));
      break;
    }
    pieces.push_back(url.substr(start, found - start));
    start = found + separator.size();
  }
  std::optional<std::pair<std::string, std::string>> credentials;
  // Only exactly three pieces carry credentials; a password containing the separator gives four
  // pieces and none.
  if (pieces.size() == 3) credentials.emplace(pieces[1], pieces[2]);

  // No tab bar as root means nobody is signed in, so the hand-off goes ahead at once.
  if (!mainTabBar()) {
    takeHandOff(credentials);
    return true;
  }
  // Someone is signed in: a link never ends their session by itself.
  if (isTakingAnExam()) {
    log::info("hand-off: refused during an exam");
    platform::presenter().showError(kHandOffDuringExam);
    return true;
  }
  if (!credentials) {
    log::info("hand-off: an address without credentials is ignored while signed in");
    return true;
  }
  const std::string message = "当前登录的账号是“" + currentAccountName() + "”，链接要求以“" + credentials->first +
                              "”登录。切换将退出当前账号。";
  // The alert may be answered after this delegate is gone; the token lets the callback check that
  // before it touches this.
  const auto token = alive_.token();
  platform::presenter().showAlert(
      kHandOffTitle, message, {kHandOffCancel, kHandOffSwitch}, 0,
      [this, token, credentials](int index) {
        // Index 1 is the switch button; any other index leaves everything as it is.
        if (!token.alive() || index != 1) return;
        // The question stayed open while the candidate could go on.
        if (!mainTabBar()) return;
        // An exam begun while the alert was open still refuses the switch, with the same message.
        if (isTakingAnExam()) {
          platform::presenter().showError(kHandOffDuringExam);
          return;
        }
        takeHandOff(credentials);
      });
  return true;
}

void AppDelegate::takeHandOff(const std::optional<std::pair<std::string, std::string>>& credentials) {
  // Without credentials the stored name and password stay as they were; the session is cleared
  // either way.
  if (credentials) {
    platform::Preferences& prefs = platform::preferences();
    prefs.setValue(KELLoginViewController::kUserNameKey, credentials->first);
    prefs.setValue(KELLoginViewController::kPasswordKey, credentials->second);
    // A failed write is only logged; the sign-on screen is still shown.
    if (!prefs.synchronize()) log::debug("hand-off: the preferences could not be written");
  }
  QZUserManager::sharedInstence().clearUser();
  presentLoginView();
}

std::string AppDelegate::currentAccountName() {
  const QZUserManager& user = QZUserManager::sharedInstence();
  const std::string login = user.login().value_or("");
  const std::string name = user.displayName().value_or("");
  // Examples: login "ann", name "Ann" gives "Ann（ann）"; an empty name or one equal to the login
  // gives "ann"; an empty login with name "Bob" gives "Bob"; both empty give "".
  if (name.empty() || name == login) return login;
  if (login.empty()) return name;
  return name + "（" + login + "）";
}

bool AppDelegate::isTakingAnExam() const {
  // Null while nobody is signed in, and then no exam can be running.
  OAKTabBarController* tabs = mainTabBar();
  if (!tabs) return false;
  for (const auto& root : tabs->viewControllers()) {
    auto* navigation = dynamic_cast<OAKNavigationController*>(root.get());
    if (!navigation) continue;
    // Every screen of every stack is checked, not only the visible one, so an exam under a pushed
    // screen or on another tab still counts.
    for (const auto& screen : navigation->viewControllers()) {
      if (dynamic_cast<QZExamQuestionViewController*>(screen.get())) return true;
      // The answer card counts only until it shows the result.
      if (auto* card = dynamic_cast<QZExamAnswerViewController*>(screen.get()); card && !card->isShowResultView())
        return true;
      // The entry screen once the paper is here: the next tap starts the exam.
      if (auto* entry = dynamic_cast<QZExamDetailViewController*>(screen.get());
          entry && entry->startButton().state() == QZExamDetailViewController::start)
        return true;
    }
  }
  return false;
}

// One capture not yet come back is enough.
bool AppDelegate::hasAnswersInFlight() { return QZQuestionCell::capturesInFlight() > 0; }

OAKTabBarController* AppDelegate::mainTabBar() const {
  // Null whenever the root is the sign-on screen or the setup page.
  return dynamic_cast<OAKTabBarController*>(window_.rootViewController().get());
}

bool AppDelegate::maintenanceValueIsOn(const nlohmann::json& value) {
  // Examples: true is on; 0 is off and 3 on; 0.0 is off and 0.5 on; null, arrays and objects are
  // off; strings are judged by support::meansTrue.
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() != 0;
  if (value.is_number_float()) return value.get<double>() != 0;
  if (!value.is_string()) return false;
  return support::meansTrue(value.get_ref<const std::string&>());
}

}  // namespace quizdeck
