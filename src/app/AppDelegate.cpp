#include "app/AppDelegate.h"

#include "analytics/Analytics.h"
#include "core/QZHTTPEngine.h"
#include "core/QZUserManager.h"
#include "core/ServerConfig.h"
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

AppDelegate* currentDelegate = nullptr;

}  // namespace

AppDelegate::AppDelegate() { currentDelegate = this; }

AppDelegate::~AppDelegate() {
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
  presentLoginView();
  QZHTTPEngine::sharedInstence().updateSession();
  QZHTTPEngine::sharedInstence().autoUpdate();
  Analytics::startWithAppKey(kAnalyticsAppKey, kAnalyticsChannel);
  log::registerConsoleLogger();
  return true;
}

void AppDelegate::presentLoginView() { presentLoginView(false); }

void AppDelegate::presentLoginView(bool isLogout) {
  const ServerConfig& config = ServerConfig::current();
  auto screen = std::make_shared<KELLoginViewController>();
  screen->setLoginUrl(config.loginUrl(), config.loadingUrl());
  screen->setDelegate(this);
  screen->setIsLogout(isLogout);
  window_.setRootViewController(std::move(screen));
}

void AppDelegate::loginViewControllerDidLoginSuccess(KELLoginViewController& /*screen*/,
                                                     const std::optional<std::string>& userId,
                                                     const std::optional<std::string>& userName,
                                                     const std::optional<std::string>& password) {
  loginViewControllerDidLoginSuccess(userId, userName, password);
}

void AppDelegate::loginViewControllerDidLoginSuccess(const std::optional<std::string>& userId,
                                                     const std::optional<std::string>& userName,
                                                     const std::optional<std::string>& password) {
  QZUserManager& user = QZUserManager::sharedInstence();
  user.setUserId(userId);
  user.setLogin(userName);
  user.setPassword(password);
  presentMainTab();
  checkMaintenance();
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
        if (value && maintenanceValueIsOn(*value)) platform::presenter().showError(kMaintenanceMessage);
      },
      [](const KELRequestError& error) { platform::presenter().showError(error.message); });
}

void AppDelegate::logout() {
  CookieManager::deleteCookie();
  QZUserManager::sharedInstence().clearUser();
  presentLoginView(true);
}

void AppDelegate::applicationWillEnterForeground() {
  QZHTTPEngine::sharedInstence().autoUpdate();
}

bool AppDelegate::applicationOpenURL(const std::string& url) {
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
  if (pieces.size() == 3) {
    platform::Preferences& prefs = platform::preferences();
    prefs.setValue(KELLoginViewController::kUserNameKey, pieces[1]);
    prefs.setValue(KELLoginViewController::kPasswordKey, pieces[2]);
    if (!prefs.synchronize()) log::debug("hand-off: the preferences could not be written");
  }
  QZUserManager::sharedInstence().clearUser();
  presentLoginView();
  return true;
}

bool AppDelegate::hasAnswersInFlight() { return QZQuestionCell::capturesInFlight() > 0; }

OAKTabBarController* AppDelegate::mainTabBar() const {
  return dynamic_cast<OAKTabBarController*>(window_.rootViewController().get());
}

bool AppDelegate::maintenanceValueIsOn(const nlohmann::json& value) {
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
  if (value.is_number_unsigned()) return value.get<std::uint64_t>() != 0;
  if (value.is_number_float()) return value.get<double>() != 0;
  if (!value.is_string()) return false;
  return support::meansTrue(value.get_ref<const std::string&>());
}

}  // namespace quizdeck
