/*
 * Holds the window's root screen and whether the window is shown, and drives the root's loading
 * and visibility through the view controller's container helpers.
 */
#include "uikit/OAKWindow.h"

#include "support/Log.h"

namespace quizdeck {

OAKWindow::OAKWindow() = default;

// Hiding the root here gives it viewWillDisappear() before the window goes away.
OAKWindow::~OAKWindow() {
  if (root_) OAKViewController::setAppearing(*root_, false);
}

void OAKWindow::setRootViewController(std::shared_ptr<OAKViewController> root) {
  if (root == root_) return;
  if (root && root->parentViewController()) {
    log::debug("window: a screen held by a container cannot be the root");
    return;
  }
  // The old root is hidden only after the new one is stored. The new root loads at once but
  // appears only once the window is key and visible.
  std::shared_ptr<OAKViewController> old = std::move(root_);
  root_ = std::move(root);
  if (old) OAKViewController::setAppearing(*old, false);
  if (root_) {
    root_->loadViewIfNeeded();
    if (keyAndVisible_) OAKViewController::setAppearing(*root_, true);
  }
  OAKViewController::releaseLater(std::move(old));
  changed.emit();
}

void OAKWindow::makeKeyAndVisible() {
  if (keyAndVisible_) return;
  keyAndVisible_ = true;
  if (root_) OAKViewController::setAppearing(*root_, true);
  changed.emit();
}

}  // namespace quizdeck
