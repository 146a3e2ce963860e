#pragma once
// The model of one screen: its title, its navigation-bar buttons, whether it
// hides the tab bar when pushed, the item it shows in a tab bar, and the
// place it sits in the containers (navigation stack, tab bar). No widget: the
// shell draws the model, connects to `changed` to redraw, and forwards the
// user's taps (tapLeftBarButton(), tapRightBarButton(), ...).
//
// Screens are owned through std::shared_ptr by their container (navigation
// stack, tab bar, window root) and discarded when they leave it. Lifecycle:
// the containers call viewDidLoad() once before the screen is first shown,
// then viewWillAppear()/viewWillDisappear() as it becomes the visible screen
// or stops being it. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "uikit/ChangeSignal.h"
#include "uikit/OAKBarButtonItem.h"
#include "uikit/OAKTabBarItem.h"

namespace quizdeck {

class OAKNavigationController;
class OAKTabBarController;
class OAKWindow;

enum class OAKInterfaceOrientationMask { portrait, all };

class OAKViewController : public std::enable_shared_from_this<OAKViewController> {
 public:
  OAKViewController();
  virtual ~OAKViewController();
  OAKViewController(const OAKViewController&) = delete;
  OAKViewController& operator=(const OAKViewController&) = delete;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);

  // Navigation-bar buttons (none: no button; on a pushed screen without a left
  // button the shell draws the standard back control, which pops).
  const std::optional<OAKBarButtonItem>& leftBarButtonItem() const { return leftItem_; }
  const std::optional<OAKBarButtonItem>& rightBarButtonItem() const { return rightItem_; }
  void setLeftBarButtonItem(std::optional<OAKBarButtonItem> item);
  void setRightBarButtonItem(std::optional<OAKBarButtonItem> item);
  // Run the button's action; false when there is no such button or action.
  // The screen stays alive until the action returns, even when the action
  // removes it from its container.
  bool tapLeftBarButton();
  bool tapRightBarButton();

  // While this screen is on a navigation stack above its root, the tab bar is
  // hidden.
  bool hidesBottomBarWhenPushed() const { return hidesBottomBarWhenPushed_; }
  void setHidesBottomBarWhenPushed(bool hides);

  const std::optional<OAKTabBarItem>& tabBarItem() const { return tabBarItem_; }
  void setTabBarItem(std::optional<OAKTabBarItem> item);

  // The container holding this screen (not owned), or null.
  OAKViewController* parentViewController() const { return parent_; }
  // The nearest navigation stack / tab bar above this screen, or null.
  OAKNavigationController* navigationController() const;
  OAKTabBarController* tabBarController() const;

  // Rotation questions; screens are free to rotate unless they say otherwise.
  virtual bool shouldAutorotate() const { return true; }
  virtual OAKInterfaceOrientationMask supportedInterfaceOrientations() const {
    return OAKInterfaceOrientationMask::all;
  }

  // Calls viewDidLoad() the first time.
  void loadViewIfNeeded();
  bool isViewLoaded() const { return loaded_; }
  // True between viewWillAppear() and viewWillDisappear().
  bool isVisible() const { return visible_; }

  ChangeSignal changed;

 protected:
  virtual void viewDidLoad() {}
  virtual void viewWillAppear() {}
  virtual void viewWillDisappear() {}
  // For containers: this screen became visible or hidden; pass it on to the
  // child that is shown.
  virtual void visibilityChanged(bool /*visible*/) {}

  void notifyChanged() const { changed.emit(); }

  // For containers and the window: adopt or release a child, and tell it
  // whether it is shown (loads it first; repeated values are ignored).
  static void setParent(OAKViewController& child, OAKViewController* parent);
  static void setAppearing(OAKViewController& child, bool visible);
  // Releases screens that left a container on the next turn of the main loop
  // rather than at once: a screen may be the one whose code is running (a
  // delegate call from the sign-on screen replaces the root that made it).
  static void releaseLater(std::shared_ptr<OAKViewController> screen);

 private:
  friend class OAKWindow;
  bool tap(const std::optional<OAKBarButtonItem>& item);

  std::string title_;
  std::optional<OAKBarButtonItem> leftItem_;
  std::optional<OAKBarButtonItem> rightItem_;
  std::optional<OAKTabBarItem> tabBarItem_;
  bool hidesBottomBarWhenPushed_ = false;
  OAKViewController* parent_ = nullptr;
  bool loaded_ = false;
  bool visible_ = false;
};

}  // namespace quizdeck
