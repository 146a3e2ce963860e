#pragma once
// The view of a navigation stack: the bar over the top screen's view. Each
// screen on the stack keeps its view while it is on the stack (going back
// finds the screen as it was left); a screen's view goes when the screen
// leaves the stack. The bar follows both the stack's `changed` (push, pop,
// theme) and the top screen's own `changed` (title, bar buttons, title
// view), updating in place. Main thread only.

#include <QPointer>

#include <memory>
#include <unordered_map>

#include "views/ScreenView.h"

class QStackedLayout;

namespace quizdeck {
class OAKNavigationController;
}

namespace quizdeck::qt {

class NavigationBar;

class NavigationView final : public ScreenView {
  Q_OBJECT
 public:
  NavigationView(std::shared_ptr<OAKNavigationController> navigation, ViewContext& context);
  ~NavigationView() override;

  NavigationBar* bar() const { return bar_; }
  // The view of the top screen, or null.
  ScreenView* topView() const;
  void arrive() override;

 protected:
  void modelChanged() override;

 private:
  void followTop(OAKViewController* top);
  void showBar();

  std::shared_ptr<OAKNavigationController> navigation_;
  NavigationBar* bar_;
  QStackedLayout* content_;
  std::unordered_map<const OAKViewController*, QPointer<ScreenView>> views_;
  std::shared_ptr<OAKViewController> followed_;
  ChangeSignal::Connection topConnection_ = 0;
  // The top screen the focus was last brought to.
  const OAKViewController* arrivedTop_ = nullptr;
};

}  // namespace quizdeck::qt
