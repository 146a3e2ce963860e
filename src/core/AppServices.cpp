/*
 * Builds the two ready-made service pieces. One is a bundle whose five screen makers return
 * placeholder screens and whose services stay empty. The other is a sign-on maker that builds the
 * web sign-on screen from the given addresses, log-out flag and delegate.
 */
#include "core/AppServices.h"

#include "core/PlaceholderScreens.h"
#include "gateway/KELLoginViewController.h"

namespace quizdeck {

AppServices AppServices::placeholders() {
  AppServices services;
  // Each call makes a new placeholder that keeps its four arguments; the delegate is stored as a
  // plain pointer, not owned.
  services.makeLoginScreen = [](const std::string& loginUrl, const std::string& loadingUrl, bool isLogout,
                                KELLoginViewControllerDelegate* delegate) -> std::shared_ptr<OAKViewController> {
    return std::make_shared<PlaceholderLoginScreen>(loginUrl, loadingUrl, isLogout, delegate);
  };
  services.makeExamListScreen = [] { return std::make_shared<PlaceholderExamListScreen>(); };
  services.makeResultScreen = [] { return std::make_shared<PlaceholderResultScreen>(); };
  services.makeMineScreen = [] { return std::make_shared<PlaceholderMineScreen>(); };
  services.makeQRCodeScanScreen = [] { return std::make_shared<PlaceholderQRCodeScanViewController>(); };
  return services;
}

AppServices::LoginScreenMaker AppServices::webLoginScreen() {
  return [](const std::string& loginUrl, const std::string& loadingUrl, bool isLogout,
            KELLoginViewControllerDelegate* delegate) -> std::shared_ptr<OAKViewController> {
    // A fresh screen per call; the delegate pointer is handed on as given.
    auto screen = std::make_shared<KELLoginViewController>();
    screen->setLoginUrl(loginUrl, loadingUrl);
    screen->setDelegate(delegate);
    screen->setIsLogout(isLogout);
    return screen;
  };
}

}  // namespace quizdeck
