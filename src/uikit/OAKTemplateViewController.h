#pragma once
// The page template every screen of the app derives from. It gives the
// screen the theme colour "viewBackgroundColor" as its background when it is
// created and again on every events::ThemeChanged until it is
// destroyed, and keeps the screen in portrait. addScanBtn() puts the scan
// button (image "Scan code", named "扫码报名" for assistive technology) on the
// right of the navigation bar; its tap opens the QR sign-up screen on the
// current navigation stack with the tab bar hidden. Each tab root puts this
// button with the screen it opens.
// Main thread only.

#include <functional>
#include <memory>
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

  using ScreenMaker = std::function<std::shared_ptr<OAKViewController>()>;
  static constexpr const char* kScanButtonName = "扫码报名";

  // Puts the scan button on the right of the navigation bar; its tap opens
  // the screen `makeScanScreen` makes (the QR sign-up screen).
  void addScanBtn(ScreenMaker makeScanScreen);
  // The scan button's action: makes the QR sign-up screen, marks it to hide
  // the tab bar and pushes it, animated, on this screen's navigation stack.
  // Logged and ignored without a stack, a scan button or a screen.
  void didsignupButtonClicked();

  bool shouldAutorotate() const override { return false; }
  OAKInterfaceOrientationMask supportedInterfaceOrientations() const override {
    return OAKInterfaceOrientationMask::portrait;
  }

 private:
  std::optional<Color> backgroundColor_;
  ScreenMaker makeScanScreen_;
};

}  // namespace quizdeck
