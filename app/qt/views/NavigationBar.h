#pragma once
// The bar over a navigation stack: status strip and 44 points of bar, the
// left button (or the back control on a pushed screen without one), the
// title place and the right button. The widgets are made once; show()
// updates them in place from the top screen (title text or the screen's own
// title view, each button's title or image, enabled and selected state), so
// a screen that changes every second redraws nothing else. Every button has
// an accessible name: its title, else its item's accessibility label, else
// "返回" for the back control. Main thread only.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "uikit/OAKBarButtonItem.h"

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace quizdeck {
class OAKNavigationController;
class OAKViewController;
}  // namespace quizdeck

namespace quizdeck::qt {

class NavigationBar final : public QWidget {
  Q_OBJECT
 public:
  explicit NavigationBar(QWidget* parent = nullptr);
  ~NavigationBar() override;

  // The bar's colours and title font, from the stack's theme values.
  void applyLook(const OAKNavigationController& navigation);
  // Shows `top` (may be null): its title, or `titleView` in the title place
  // when given (the widget stays its view's; it is handed back, hidden, when
  // another takes the place); its buttons; the back control when
  // `canGoBack` and it has no left button.
  void showScreen(const OAKViewController* top, QWidget* titleView, bool canGoBack);

  QToolButton* leftButton() const { return left_; }
  QToolButton* rightButton() const { return right_; }
  QLabel* titleLabel() const { return title_; }

 Q_SIGNALS:
  void backTapped();
  void leftTapped();
  void rightTapped();

 private:
  void showItem(QToolButton* button, const std::optional<OAKBarButtonItem>& item);
  void showTitleView(QWidget* titleView);

  QToolButton* left_;
  QToolButton* right_;
  QLabel* title_;
  QHBoxLayout* titleRow_;
  QPointer<QWidget> titleView_;
  QPointer<QWidget> titleViewHome_;
  bool backShown_ = false;
  QColor tint_ = Qt::white;
};

}  // namespace quizdeck::qt
