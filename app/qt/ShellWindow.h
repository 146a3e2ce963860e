#pragma once
// The application window drawing the window-root model through the screens'
// views (views/ViewRegistry): the sign-on screen, or the tab bar with its
// navigation stacks. A new root gets a new view; the view of the old root
// goes with it. It opens phone-proportioned, can be resized down to
// kMinimumSize, and, given a geometry file, opens where and as large as it
// was last left. Main thread only.

#include <QString>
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

  static constexpr QSize kDefaultSize{375, 667};
  static constexpr QSize kMinimumSize{320, 480};

  // Takes the size and place kept in `file` (an INI file of the data root)
  // when there are any, and keeps them there from now on: when the window
  // closes, and on saveGeometry(). A place on a screen that is gone is
  // moved onto one that is there.
  void rememberGeometryIn(const QString& file);
  void saveGeometry();

 Q_SIGNALS:
  void rootChanged();

 private:
  void showRoot();
  void closeEvent(QCloseEvent* event) override;

  OAKWindow& window_;
  std::shared_ptr<WebViewOwner> webViews_;
  ViewContext context_;
  ChangeSignal::Connection connection_ = 0;
  QStackedLayout* stack_ = nullptr;
  ScreenView* rootView_ = nullptr;
  std::shared_ptr<OAKViewController> shownRoot_;
  QString geometryFile_;
};

}  // namespace quizdeck::qt
