/*
 * Keeps a stack of shared screens, parenting each one it holds to this controller and unparenting
 * each one it removes, whose release is deferred. showTop then hides the screen that was on top
 * and shows the new one while the stack is visible, and raises the change. The bar's look is
 * reloaded from the theme at construction and on each theme change.
 */
#include "uikit/OAKNavigationController.h"

#include <algorithm>

#include "platform/Events.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {

OAKNavigationController::OAKNavigationController(Screen root) {
  if (root) {
    // A root already parented elsewhere is left out, so the stack starts empty.
    if (root->parentViewController()) {
      log::debug("navigation: the root screen is already held by another container");
    } else {
      adopt(*root);
      stack_.push_back(std::move(root));
    }
  }
  initTheme();
  events::observe<events::ThemeChanged>(platform::notificationCenter(), this,
                                         [this](const events::ThemeChanged&) { initTheme(); });
}

OAKNavigationController::~OAKNavigationController() {
  // The theme observation is stopped only while a platform with a notification centre is
  // installed; every held screen is unparented either way.
  if (platform::isInstalled() && platform::current().notificationCenter)
    events::stopObserving(platform::notificationCenter(), this);
  for (auto& screen : stack_) setParent(*screen, nullptr);
}

void OAKNavigationController::initTheme() {
  // The desktop always has the modern bar: a bar colour and a separate tint.
  barTintColor = OAKThemeManager::colorForNaviBarBarTint();
  tintColor = OAKThemeManager::colorForNaviBarTint();
  titleColor = OAKThemeManager::colorForNaviBarTitle();
  titleFont = OAKThemeManager::fontForNaviBarTitle();
  itemTitleColor = OAKThemeManager::colorForNaviBarItemTitle();
  itemTitleFont = OAKThemeManager::fontForNaviBarItemTitle();
  // The back-indicator image changes only when the theme supplies one.
  if (auto image = OAKThemeManager::imageForNaviBarBackground()) backIndicatorImage = std::move(image);
  translucent = false;
  notifyChanged();
}

void OAKNavigationController::adopt(OAKViewController& screen) { setParent(screen, this); }

// Hides and unparents the screen and hands it to releaseLater, so a screen discarded from its own
// action is released on a later turn.
void OAKNavigationController::discard(Screen screen) {
  if (!screen) return;
  setAppearing(*screen, false);
  setParent(*screen, nullptr);
  releaseLater(std::move(screen));
}

void OAKNavigationController::showTop(OAKViewController* previousTop) {
  OAKViewController* top = topViewController();
  // Nothing appears or disappears while the stack is hidden or the top did not change. A previous
  // top that is no longer parented here was already hidden by its remover and is not hidden again.
  if (isVisible() && top != previousTop) {
    if (previousTop && previousTop->parentViewController() == this) setAppearing(*previousTop, false);
    if (top) setAppearing(*top, true);
  }
  notifyChanged();
}

void OAKNavigationController::pushViewController(Screen screen, bool animated) {
  // Rejects null, a screen already parented anywhere (including this stack), and the stack itself.
  if (!screen || screen->parentViewController() || screen.get() == this) {
    log::debug("navigation: a screen can be pushed only once and onto one stack");
    return;
  }
  OAKViewController* previousTop = topViewController();
  adopt(*screen);
  stack_.push_back(std::move(screen));
  lastAnimated_ = animated;
  showTop(previousTop);
}

OAKNavigationController::Screen OAKNavigationController::popViewController(bool animated) {
  // The root is never popped: with fewer than two screens nothing changes.
  if (stack_.size() < 2) return nullptr;
  Screen popped = std::move(stack_.back());
  stack_.pop_back();
  lastAnimated_ = animated;
  setAppearing(*popped, false);
  setParent(*popped, nullptr);
  showTop(popped.get());
  releaseLater(popped);
  return popped;
}

std::vector<OAKNavigationController::Screen> OAKNavigationController::popToRootViewController(bool animated) {
  std::vector<Screen> popped;
  if (stack_.size() < 2) return popped;
  OAKViewController* previousTop = topViewController();
  // Taken from the top down, so the stack never holds a moved-from (null)
  // entry, then put back in stack order.
  popped.reserve(stack_.size() - 1);
  while (stack_.size() > 1) {
    popped.push_back(std::move(stack_.back()));
    stack_.pop_back();
  }
  std::reverse(popped.begin(), popped.end());
  lastAnimated_ = animated;
  for (auto& screen : popped) {
    setAppearing(*screen, false);
    setParent(*screen, nullptr);
  }
  // The old top is unparented by now, so showTop only shows the root.
  showTop(previousTop);
  for (auto& screen : popped) releaseLater(screen);
  return popped;
}

void OAKNavigationController::setViewControllers(std::vector<Screen> screens, bool animated) {
  std::vector<Screen> kept;
  for (auto& screen : screens) {
    if (!screen || screen.get() == this) continue;
    const bool ours = screen->parentViewController() == this;
    if (screen->parentViewController() && !ours) {
      log::debug("navigation: a screen held by another container was left out");
      continue;
    }
    // Duplicates are dropped by pointer, keeping the first occurrence; a screen already parented
    // here is kept.
    if (std::find(kept.begin(), kept.end(), screen) != kept.end()) continue;
    kept.push_back(std::move(screen));
  }
  OAKViewController* previousTop = topViewController();
  std::vector<Screen> old = std::move(stack_);
  stack_ = std::move(kept);
  for (auto& screen : stack_) adopt(*screen);
  lastAnimated_ = animated;
  // Screens of the old stack that are absent from the new one are discarded; kept ones stay
  // parented.
  for (auto& screen : old)
    if (std::find(stack_.begin(), stack_.end(), screen) == stack_.end()) discard(std::move(screen));
  // A kept screen that is no longer on top hides; the new top shows.
  if (isVisible()) {
    for (auto& screen : stack_)
      if (screen.get() != topViewController()) setAppearing(*screen, false);
  }
  // A previous top that was discarded is passed as null, so showTop still shows the new top
  // without hiding the old one again.
  showTop(previousTop && previousTop->parentViewController() == this ? previousTop : nullptr);
}

bool OAKNavigationController::isTabBarHidden() const {
  // The root is skipped (begin + 1), and an empty stack gives an empty range and so false. For
  // [root, A] where A hides the bottom bar, the result is true.
  return std::any_of(stack_.begin() + (stack_.empty() ? 0 : 1), stack_.end(),
                     [](const Screen& s) { return s->hidesBottomBarWhenPushed(); });
}

void OAKNavigationController::setBackSwipeEnabled(bool enabled) {
  if (enabled == backSwipeEnabled_) return;
  backSwipeEnabled_ = enabled;
  notifyChanged();
}

bool OAKNavigationController::shouldAutorotate() const {
  auto* top = topViewController();
  return top ? top->shouldAutorotate() : OAKViewController::shouldAutorotate();
}

OAKInterfaceOrientationMask OAKNavigationController::supportedInterfaceOrientations() const {
  auto* top = topViewController();
  return top ? top->supportedInterfaceOrientations() : OAKViewController::supportedInterfaceOrientations();
}

void OAKNavigationController::visibilityChanged(bool visible) {
  // Only the top screen follows the stack's visibility; lower screens are left as they are.
  if (auto* top = topViewController()) setAppearing(*top, visible);
}

}  // namespace quizdeck
