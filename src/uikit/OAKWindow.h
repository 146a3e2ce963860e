#pragma once
// The one application window: a white, full-screen surface whose root is one
// screen (the sign-on screen or the main tab bar). Setting a new root
// replaces the old one, which is discarded on the next turn of the main loop
// (it may be the screen whose code asked for the switch). The shell draws the
// root and redraws on `changed`. Main thread only.

#include <memory>

#include "uikit/ChangeSignal.h"
#include "uikit/Color.h"
#include "uikit/OAKViewController.h"

namespace quizdeck {

class OAKWindow final {
 public:
  OAKWindow();
  ~OAKWindow();
  OAKWindow(const OAKWindow&) = delete;
  OAKWindow& operator=(const OAKWindow&) = delete;

  const std::shared_ptr<OAKViewController>& rootViewController() const { return root_; }
  // Shows `root` (null: nothing) in place of the current root. A root held by
  // a container is refused (logged).
  void setRootViewController(std::shared_ptr<OAKViewController> root);

  // The window is shown once made key and visible; its root is visible then.
  void makeKeyAndVisible();
  bool isKeyAndVisible() const { return keyAndVisible_; }

  Color backgroundColor = Color::white(1);
  // Status bar text in white (light content) over the coloured bars.
  bool lightStatusBarContent = false;

  ChangeSignal changed;

 private:
  std::shared_ptr<OAKViewController> root_;
  bool keyAndVisible_ = false;
};

}  // namespace quizdeck
