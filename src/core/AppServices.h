#pragma once
// What the application delegate needs from the rest of the system, handed in
// at construction so that start-up and navigation run with real services in
// the app and with stand-ins in tests. An empty screen maker falls back to
// its placeholder screen; an empty service is skipped (logged once per call).
// All are called on the main thread.

#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "gateway/KELRequestError.h"

namespace quizdeck {

class OAKViewController;
class KELLoginViewControllerDelegate;

struct AppServices {
  using ScreenMaker = std::function<std::shared_ptr<OAKViewController>()>;
  // Makes the sign-on screen for the two addresses, the log-out flag and the
  // delegate to tell of success (not owned by the screen).
  using LoginScreenMaker = std::function<std::shared_ptr<OAKViewController>(
      const std::string& loginUrl, const std::string& loadingUrl, bool isLogout,
      KELLoginViewControllerDelegate* delegate)>;
  // The value stored under "40007" in the maintenance notice (null when
  // absent), or the request's failure.
  using MaintenanceCompletion = std::function<void(const nlohmann::json& value)>;
  using MaintenanceFailure = std::function<void(const KELRequestError& error)>;

  LoginScreenMaker makeLoginScreen;
  ScreenMaker makeExamListScreen;   // first tab's root ("考试")
  ScreenMaker makeResultScreen;     // second tab's root ("查成绩")
  ScreenMaker makeMineScreen;       // third tab's root ("我"); fetches the user's details when made
  ScreenMaker makeQRCodeScanScreen; // opened by the scan button of the tab roots

  // The exam service client: renew the gateway session key; run the version
  // check; fetch the maintenance notice.
  std::function<void()> updateSession;
  std::function<void()> autoUpdate;
  std::function<void(MaintenanceCompletion, MaintenanceFailure)> requestServerMaintenanceStatus;
  // Starts usage analytics with the application key and channel.
  std::function<void(const std::string& appKey, const std::string& channel)> startAnalytics;
  // Records a usage event ("sign_on" after every successful sign-on); never
  // waited on, never reports a failure.
  std::function<void(const std::string& name)> recordEvent;
  // Deletes the sign-on cookies (and their archive).
  std::function<void()> deleteCookies;
  // Registers the console logger; empty: log::registerConsoleLogger().
  std::function<void()> registerConsoleLogger;

  // Every screen a placeholder, every service empty.
  static AppServices placeholders();
  // The web sign-on screen (KELLoginViewController); needs the web view, the
  // request queue and reachability ports of the installed platform.
  static LoginScreenMaker webLoginScreen();
};

}  // namespace quizdeck
