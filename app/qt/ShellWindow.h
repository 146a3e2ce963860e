#pragma once
// The phone-proportioned application window drawing the window-root model
// through the screens' views (views/ViewRegistry): the sign-on screen, or
// the tab bar with its navigation stacks. A new root gets a new view; the
// view of the old root goes with it. Main thread only.

#include <QWidget>

#include <memory>

#include "uikit/OAKWindow.h"
#include "views/ViewContext.h"

class QStackedLayout;

namespace quizdeck::qt {

class ScreenView;
class WebViewOwner;

class ShellWindow final : public QWidget {
  Q_OBJECT
 public:
  // Draws `window` with the views of ViewRegistry::shared(); web views are
  // shown through `webViews`.
  ShellWindow(OAKWindow& window, std::shared_ptr<WebViewOwner> webViews, QWidget* parent = nullptr);
  ~ShellWindow() override;

  // The view drawing the current root, or null.
  ScreenView* rootView() const { return rootView_; }
  ViewContext& context() { return context_; }

 Q_SIGNALS:
  void rootChanged();

 private:
  void showRoot();

  OAKWindow& window_;
  std::shared_ptr<WebViewOwner> webViews_;
  ViewContext context_;
  ChangeSignal::Connection connection_ = 0;
  QStackedLayout* stack_ = nullptr;
  ScreenView* rootView_ = nullptr;
  std::shared_ptr<OAKViewController> shownRoot_;
};

}  // namespace quizdeck::qt
