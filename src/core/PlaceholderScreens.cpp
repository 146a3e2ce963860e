#include "core/PlaceholderScreens.h"

namespace quizdeck {

PlaceholderScreen::PlaceholderScreen(std::string title, bool withScanButton) {
  setTitle(std::move(title));
  if (withScanButton) addScanBtn();
}

PlaceholderLoginScreen::PlaceholderLoginScreen(std::string loginUrl, std::string loadingUrl, bool isLogout,
                                               KELLoginViewControllerDelegate* delegate)
    : loginUrl_(std::move(loginUrl)), loadingUrl_(std::move(loadingUrl)), isLogout_(isLogout), delegate_(delegate) {
  setTitle("登录");
}

}  // namespace quizdeck
