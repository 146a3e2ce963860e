/*
 * Implements the screen model's setters, bar-button taps, container lookups and lifecycle.
 * Containers attach a child with setParent(), show or hide it through setAppearing(), and hand a
 * departing screen to releaseLater().
 */
#include "uikit/OAKViewController.h"

#include "platform/Platform.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"

namespace quizdeck {

OAKViewController::OAKViewController() = default;
OAKViewController::~OAKViewController() = default;

// Equal titles return early so redraws happen only on a real change. The button and tab-item
// setters below always emit, because their items are not compared.
void OAKViewController::setTitle(std::string title) {
  if (title == title_) return;
  title_ = std::move(title);
  notifyChanged();
}

void OAKViewController::setLeftBarButtonItem(std::optional<OAKBarButtonItem> item) {
  leftItem_ = std::move(item);
  notifyChanged();
}

void OAKViewController::setRightBarButtonItem(std::optional<OAKBarButtonItem> item) {
  rightItem_ = std::move(item);
  notifyChanged();
}

bool OAKViewController::tap(const std::optional<OAKBarButtonItem>& item) {
  if (!item || !item->action) return false;
  // Keep the screen and the action alive while it runs: the action may pop
  // this screen or replace its button.
  const std::shared_ptr<OAKViewController> self = weak_from_this().lock();
  // The copy keeps the function alive while it runs: item refers to leftItem_ or rightItem_, which
  // the action may reassign.
  const std::function<void()> action = item->action;
  action();
  return true;
}

bool OAKViewController::tapLeftBarButton() { return tap(leftItem_); }
bool OAKViewController::tapRightBarButton() { return tap(rightItem_); }

void OAKViewController::setHidesBottomBarWhenPushed(bool hides) {
  if (hides == hidesBottomBarWhenPushed_) return;
  hidesBottomBarWhenPushed_ = hides;
  notifyChanged();
}

void OAKViewController::setTabBarItem(std::optional<OAKTabBarItem> item) {
  tabBarItem_ = std::move(item);
  notifyChanged();
}

// Walks parent_ outward and returns the nearest match. For a screen in a stack inside a tab bar,
// this finds the stack.
OAKNavigationController* OAKViewController::navigationController() const {
  for (OAKViewController* p = parent_; p; p = p->parent_)
    if (auto* nav = dynamic_cast<OAKNavigationController*>(p)) return nav;
  return nullptr;
}

OAKTabBarController* OAKViewController::tabBarController() const {
  for (OAKViewController* p = parent_; p; p = p->parent_)
    if (auto* tabs = dynamic_cast<OAKTabBarController*>(p)) return tabs;
  return nullptr;
}

void OAKViewController::loadViewIfNeeded() {
  if (loaded_) return;
  loaded_ = true;
  viewDidLoad();
}

void OAKViewController::setParent(OAKViewController& child, OAKViewController* parent) { child.parent_ = parent; }

// Example: showing an unloaded child calls viewDidLoad(), then viewWillAppear(), then
// visibilityChanged(true). A second call with true returns at once.
void OAKViewController::setAppearing(OAKViewController& child, bool visible) {
  if (child.visible_ == visible) return;
  if (visible) {
    child.loadViewIfNeeded();
    // visible_ changes before the hook runs, so isVisible() inside viewWillAppear() is already
    // true, and inside viewWillDisappear() already false.
    child.visible_ = true;
    child.viewWillAppear();
  } else {
    child.visible_ = false;
    child.viewWillDisappear();
  }
  child.visibilityChanged(visible);
}

void OAKViewController::releaseLater(std::shared_ptr<OAKViewController> screen) {
  if (!screen) return;
  // The posted task holds the last shared reference until it runs. Without an installed platform
  // or main loop, the screen is released when this function returns.
  if (platform::isInstalled() && platform::current().mainLoop)
    platform::mainLoop().post([keep = std::move(screen)] {});
}

}  // namespace quizdeck
