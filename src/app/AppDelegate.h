#pragma once
// The application delegate: the entry of the system and its composition
// root, on top of every other layer. It owns the one window, always starts on
// the sign-on screen, turns a successful sign-on into the three-tab main
// interface (then checks for server maintenance), checks the version when the
// app returns to the foreground (the gateway engine renews its session key
// then), takes sign-on credentials handed over by URL, and signs out. It
// keeps no data besides the window; the user session lives in QZUserManager.
// It names the real screens and services (the exam service client,
// analytics, the cookie store) and reaches them through the installed
// platform, so the shell only installs the platform and draws the window.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "gateway/KELLoginViewController.h"
#include "support/LifeGuard.h"
#include "uikit/OAKWindow.h"

namespace quizdeck {

class OAKTabBarController;

class AppDelegate final : public KELLoginViewControllerDelegate {
 public:
  static constexpr const char* kThemeName = "ThemeDefault";
  static constexpr const char* kAnalyticsAppKey = "5a0c1f9e3d7b2e4c8a6f0d13";
  static constexpr const char* kAnalyticsChannel = "web";
  static constexpr const char* kSignOnEvent = "sign_on";
  static constexpr const char* kMaintenanceMessage = "系统正在维护中，请稍后再试";
  static constexpr const char* kHandOffSeparator = "*&*";
  static constexpr const char* kHandOffTitle = "切换账号";
  static constexpr const char* kHandOffCancel = "取消";
  static constexpr const char* kHandOffSwitch = "切换账号";
  static constexpr const char* kHandOffDuringExam = "正在考试，不能通过链接切换账号";

  // Build it after the platform is installed and ServerConfig::use().
  AppDelegate();
  ~AppDelegate() override;
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The application's delegate while one exists (the personal page signs
  // out through it), else null.
  static AppDelegate* sharedDelegate();

  // Launch: theme "ThemeDefault", the window (white, shown, light status
  // bar), the sign-on screen, session renewal, version check, analytics, the
  // console logger — in that order. Returns true.
  bool applicationDidFinishLaunching();
  // Shows a new sign-on screen as the window's root (the old root is
  // discarded), with the sign-on and session-page addresses of
  // ServerConfig::current() (and its notice when they use plain http to
  // another machine). When the configuration cannot be used, the page that
  // says what is missing and how to configure it is shown instead, and
  // nothing is sent.
  void presentLoginView();
  void presentLoginView(bool isLogout);
  // Sign-on success: stores user id, sign-on name and password in the user
  // session, shows fresh main tabs and runs the maintenance check.
  void loginViewControllerDidLoginSuccess(const std::optional<std::string>& userId,
                                          const std::optional<std::string>& userName,
                                          const std::optional<std::string>& password);
  void loginViewControllerDidLoginSuccess(KELLoginViewController& screen, const std::optional<std::string>& userId,
                                          const std::optional<std::string>& userName,
                                          const std::optional<std::string>& password) override;
  // Builds a new main tab bar ("考试", "查成绩", "我"), each root in its own
  // navigation stack (each root shows the scan button that opens the QR
  // sign-up screen with the tab bar hidden), and makes it the root.
  void presentMainTab();
  // Deletes the sign-on cookies, clears the user session and shows the
  // sign-on screen as after a log-out.
  void logout();
  // Runs the version check. The session key is renewed by the gateway engine
  // itself, on the foreground notification the shell posts just before this
  // call, so a return to the foreground renews it once.
  void applicationWillEnterForeground();
  // Credentials handed over by another app: "<anything>*&*<name>*&*<password>".
  // With nobody signed in: with exactly three pieces the name and password
  // are stored (as they stand) for the sign-on screen; in every case the
  // session is cleared and the sign-on screen shown. While someone is signed
  // in a link never takes the session over by itself: during an exam (the
  // entry screen with its paper downloaded, the question pages, the answer
  // card before the result) it is refused with a message and nothing
  // changes; otherwise an alert names the current account and the link's
  // name and switches only on "切换账号" ("取消", Escape: nothing changes). An
  // address without credentials is ignored while signed in. The address is
  // never logged. Returns true.
  bool applicationOpenURL(const std::string& url);
  // Whether the candidate is in an exam (see applicationOpenURL()).
  bool isTakingAnExam() const;

  // Whether answers asked of the question pages have not come back yet (the
  // shell lets them arrive, and be stored, before the process quits).
  static bool hasAnswersInFlight();

  OAKWindow& window() { return window_; }
  // The main tab bar while it is the window's root, else null.
  OAKTabBarController* mainTabBar() const;

  // Whether the maintenance notice's value means "under maintenance": JSON
  // true, a non-zero number, or a text whose first significant character
  // (after white space, one sign and leading zeros) is Y, y, T, t or 1-9.
  static bool maintenanceValueIsOn(const nlohmann::json& value);

 private:
  void checkMaintenance();
  void takeHandOff(const std::optional<std::pair<std::string, std::string>>& credentials);
  static std::string currentAccountName();

  OAKWindow window_;
  support::LifeGuard alive_;
};

}  // namespace quizdeck
