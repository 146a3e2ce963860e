/*
 * Reads the background colour from the theme when constructed and again on each ThemeChanged,
 * subscribing with this as the observer key and unsubscribing in the destructor while the platform
 * remains. addScanBtn stores the maker and installs a right bar item whose action calls
 * didsignupButtonClicked. The push needs both a navigation stack and a screen from the maker.
 */
#include "uikit/OAKTemplateViewController.h"

#include "platform/Events.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {

OAKTemplateViewController::OAKTemplateViewController() {
  // Set directly rather than through initTheme, so no change notice is sent during construction.
  backgroundColor_ = OAKThemeManager::colorForViewBackgroud();
  events::observe<events::ThemeChanged>(platform::notificationCenter(), this,
                                         [this](const events::ThemeChanged&) { initTheme(); });
}

OAKTemplateViewController::~OAKTemplateViewController() {
  if (platform::isInstalled() && platform::current().notificationCenter)
    events::stopObserving(platform::notificationCenter(), this);
}

void OAKTemplateViewController::initTheme() {
  backgroundColor_ = OAKThemeManager::colorForViewBackgroud();
  notifyChanged();
}

void OAKTemplateViewController::addScanBtn(ScreenMaker makeScanScreen) {
  // A second call replaces both the maker and the button; the last maker wins.
  makeScanScreen_ = std::move(makeScanScreen);
  OAKBarButtonItem item;
  item.imageName = "Scan code";
  item.image = OAKThemeManager::themeImage(item.imageName);
  item.accessibilityLabel = kScanButtonName;
  item.action = [this] { didsignupButtonClicked(); };
  setRightBarButtonItem(std::move(item));
}

void OAKTemplateViewController::didsignupButtonClicked() {
  OAKNavigationController* navigation = navigationController();
  if (!navigation) {
    log::debug("scan: the screen is not on a navigation stack");
    return;
  }
  std::shared_ptr<OAKViewController> scan = makeScanScreen_ ? makeScanScreen_() : nullptr;
  if (!scan) {
    log::debug("scan: no QR sign-up screen to open");
    return;
  }
  // The flag is set before the push, so the screen already carries it when the stack takes it.
  scan->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(std::move(scan), true);
}

}  // namespace quizdeck
