/*
 * Runs the shell flow with every outside service supplied through AppServices: screen makers and
 * plain callbacks, any of which may be empty. A screen maker that is empty or returns null is
 * replaced by the one from AppServices::placeholders(), so the window always gets a root; an empty
 * callback is skipped, usually with a debug log line. The constructor fills the login and QR
 * makers first and hands the QR maker to the shared screen factory, so scan buttons made anywhere
 * get the same screen.
 */
#include "core/AppDelegate.h"

#include "core/PlaceholderScreens.h"
#include "core/QZUserManager.h"
#include "core/ServerConfig.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "support/Text.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKScreenFactory.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {

namespace {

// Set by the constructor and cleared only by the destructor of the same instance.
AppDelegate* currentDelegate = nullptr;

// An empty maker and a maker returning null both lead to fallback(), which is called unchecked and
// so must be set.
std::shared_ptr<OAKViewController> make(const AppServices::ScreenMaker& maker,
                                        const AppServices::ScreenMaker& fallback) {
  std::shared_ptr<OAKViewController> screen = maker ? maker() : nullptr;
  return screen ? screen : fallback();
}

}  // namespace

AppDelegate::AppDelegate(AppServices services) : services_(std::move(services)) {
  const AppServices placeholders = AppServices::placeholders();
  // Filled here so presentLoginView can call makeLoginScreen without checking it.
  if (!services_.makeLoginScreen) services_.makeLoginScreen = placeholders.makeLoginScreen;
  if (!services_.makeQRCodeScanScreen) services_.makeQRCodeScanScreen = placeholders.makeQRCodeScanScreen;
  // The lambda holds copies of both makers, so later changes to services_ do not reach the
  // factory.
  OAKScreenFactory::sharedInstence().setQRCodeScanMaker([maker = services_.makeQRCodeScanScreen,
                                                         fallback = placeholders.makeQRCodeScanScreen] {
    return make(maker, fallback);
  });
  currentDelegate = this;
}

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
  // Each launch step is optional; a missing one is logged and the next still runs.
  if (services_.updateSession) services_.updateSession();
  else log::debug("launch: no session service to renew the session key");
  if (services_.autoUpdate) services_.autoUpdate();
  else log::debug("launch: no version check");
  if (services_.startAnalytics) services_.startAnalytics(kAnalyticsAppKey, kAnalyticsChannel);
  else log::debug("launch: no analytics");
  // The only step with a built-in fallback: a console logger is registered either way.
  if (services_.registerConsoleLogger) services_.registerConsoleLogger();
  else log::registerConsoleLogger();
  return true;
}

void AppDelegate::presentLoginView() { presentLoginView(false); }

void AppDelegate::presentLoginView(bool isLogout) {
  const ServerConfig& config = ServerConfig::current();
  // isLogout is false at launch and on a hand-off, true after logout().
  std::shared_ptr<OAKViewController> screen =
      services_.makeLoginScreen(config.loginUrl(), config.loadingUrl(), isLogout, this);
  // A null screen is replaced by the placeholder sign-on screen, so the root is never empty.
  if (!screen) {
    const AppServices placeholders = AppServices::placeholders();
    screen = placeholders.makeLoginScreen(config.loginUrl(), config.loadingUrl(), isLogout, this);
  }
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
  // With no service, no event and no log line.
  if (services_.recordEvent) services_.recordEvent(kSignOnEvent);
}

void AppDelegate::presentMainTab() {
  const AppServices placeholders = AppServices::placeholders();
  // Each tab root goes through make(), so a missing or failing maker gets that tab's placeholder
  // screen.
  auto exams = std::make_shared<OAKNavigationController>(make(services_.makeExamListScreen, placeholders.makeExamListScreen));
  auto results = std::make_shared<OAKNavigationController>(make(services_.makeResultScreen, placeholders.makeResultScreen));
  auto mine = std::make_shared<OAKNavigationController>(make(services_.makeMineScreen, placeholders.makeMineScreen));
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
  // Without the service no maintenance check runs at all.
  if (!services_.requestServerMaintenanceStatus) {
    log::debug("maintenance: no service to ask");
    return;
  }
  // The answer may come after this delegate is gone; it only needs the
  // presenter.
  services_.requestServerMaintenanceStatus(
      [](const nlohmann::json& value) {
        if (maintenanceValueIsOn(value)) platform::presenter().showError(kMaintenanceMessage);
      },
      [](const KELRequestError& error) { platform::presenter().showError(error.message); });
}

void AppDelegate::logout() {
  if (services_.deleteCookies) services_.deleteCookies();
  else log::debug("logout: no cookie store to clear");
  QZUserManager::sharedInstence().clearUser();
  presentLoginView(true);
}

void AppDelegate::applicationWillEnterForeground() {
  // Skipped without a log line when empty.
  if (services_.autoUpdate) services_.autoUpdate();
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
  // Here the hand-off is taken whoever is signed in: with three pieces name and password are
  // stored, and in every case the session is cleared and the sign-on screen shown.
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

OAKTabBarController* AppDelegate::mainTabBar() const {
  // Null whenever the root is a sign-on screen.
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
