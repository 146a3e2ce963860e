#pragma once
// A navigation stack: the screens it holds, the top one shown. It owns its
// screens; a screen popped or replaced is discarded (on the next turn of the
// main loop, so a screen may pop itself from its own action).
//
// The bar takes the current theme's look when the stack is created and again
// on every events::ThemeChanged until the stack is destroyed:
// barTintColor "naviBarBarTintColor", tintColor (bar buttons)
// "naviBarTintColor", title "naviBarTitleColor" / "naviBarTitleFont", bar
// button titles "naviBarItemTitleColor" / "naviBarItemTitleFont", and the
// theme image "naviBarBackgroundImage" as the back-indicator image when the
// theme has one (otherwise the image stays as it was). The bar is opaque.
// Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/OAKViewController.h"

namespace quizdeck {

class OAKNavigationController : public OAKViewController {
 public:
  using Screen = std::shared_ptr<OAKViewController>;

  // A stack with `root` at the bottom (none: an empty stack).
  explicit OAKNavigationController(Screen root = nullptr);
  ~OAKNavigationController() override;

  const std::vector<Screen>& viewControllers() const { return stack_; }
  OAKViewController* topViewController() const { return stack_.empty() ? nullptr : stack_.back().get(); }
  // More than one screen: the shell offers the back control.
  bool canGoBack() const { return stack_.size() > 1; }

  // Pushes `screen` on top. A null screen or one already held somewhere is
  // ignored (logged).
  void pushViewController(Screen screen, bool animated = true);
  // Pops the top screen unless it is the root. Returns the popped screen (the
  // stack no longer holds it), or null.
  Screen popViewController(bool animated = true);
  // Pops every screen above the root; returns them, lowest first.
  std::vector<Screen> popToRootViewController(bool animated = true);
  // Replaces the whole stack (null entries and screens held elsewhere are
  // dropped). Screens not kept are discarded.
  void setViewControllers(std::vector<Screen> screens, bool animated = false);
  // Whether the last change was asked to animate; for the shell.
  bool lastChangeAnimated() const { return lastAnimated_; }

  // True when a screen above the root hides the bottom bar.
  bool isTabBarHidden() const;

  // The back-swipe gesture (on by default).
  bool isBackSwipeEnabled() const { return backSwipeEnabled_; }
  void setBackSwipeEnabled(bool enabled);

  // The look of the bar, from the theme (see above).
  void initTheme();
  std::optional<Color> barTintColor;
  std::optional<Color> tintColor;
  std::optional<Color> titleColor;
  std::optional<Font> titleFont;
  std::optional<Color> itemTitleColor;
  std::optional<Font> itemTitleFont;
  std::optional<std::filesystem::path> backIndicatorImage;
  bool translucent = false;

  // Answered by the top screen.
  bool shouldAutorotate() const override;
  OAKInterfaceOrientationMask supportedInterfaceOrientations() const override;

 protected:
  void visibilityChanged(bool visible) override;

 private:
  void adopt(OAKViewController& screen);
  void discard(Screen screen);
  void showTop(OAKViewController* previousTop);

  std::vector<Screen> stack_;
  bool backSwipeEnabled_ = true;
  bool lastAnimated_ = false;
};

}  // namespace quizdeck
