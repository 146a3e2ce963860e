#pragma once
// The page template every screen of the app derives from. It gives the
// screen the theme colour "viewBackgroundColor" as its background when it is
// created and again on every "OAKNotificationThemeChanged" until it is
// destroyed, and keeps the screen in portrait. addScanBtn() puts the scan
// button (image "Scan code") on the right of the navigation bar; its tap
// opens the QR sign-up screen on the current navigation stack with the tab
// bar hidden. Main thread only.

#include <optional>

#include "uikit/Color.h"
#include "uikit/OAKViewController.h"

namespace quizdeck {

class OAKTemplateViewController : public OAKViewController {
 public:
  OAKTemplateViewController();
  ~OAKTemplateViewController() override;

  // The screen's background; none when the theme has no such colour (the
  // shell keeps its default).
  const std::optional<Color>& backgroundColor() const { return backgroundColor_; }
  // Re-reads the background colour from the current theme.
  void initTheme();

  // Puts the scan button on the right of the navigation bar.
  void addScanBtn();
  // The scan button's action: makes the QR sign-up screen (OAKScreenFactory),
  // marks it to hide the tab bar and pushes it, animated, on this screen's
  // navigation stack. Logged and ignored without a stack or a QR screen.
  void didsignupButtonClicked();

  bool shouldAutorotate() const override { return false; }
  OAKInterfaceOrientationMask supportedInterfaceOrientations() const override {
    return OAKInterfaceOrientationMask::portrait;
  }

 private:
  std::optional<Color> backgroundColor_;
};

}  // namespace quizdeck
