/*
 * Builds a tab root showing only its title and a scan button for the QR scan screen.
 */
#include "app/PlaceholderScreen.h"

#include "screens/QZQRCodeScanViewController.h"

namespace quizdeck {

PlaceholderScreen::PlaceholderScreen(std::string title) {
  setTitle(std::move(title));
  addScanBtn([] { return std::make_shared<QZQRCodeScanViewController>(); });
}

}  // namespace quizdeck
