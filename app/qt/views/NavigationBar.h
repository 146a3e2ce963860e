#pragma once
// The bar over a navigation stack: status strip and 44 points of bar, the
// left button (or the back control on a pushed screen without one; or the
// screen's own left view), the title place and the right button. The widgets are made once; show()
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
  // when given; `leftView` in the left place when given, else its left
  // button, else the back control when `canGoBack`; its right button. A
  // screen's widgets stay its view's: each is handed back, hidden, when
  // another takes its place.
  void showScreen(const OAKViewController* top, QWidget* titleView, QWidget* leftView, bool canGoBack);

  QToolButton* leftButton() const { return left_; }
  QToolButton* rightButton() const { return right_; }
  QLabel* titleLabel() const { return title_; }

 Q_SIGNALS:
  void backTapped();
  void leftTapped();
  void rightTapped();

 private:
  void showItem(QToolButton* button, const std::optional<OAKBarButtonItem>& item);
  // Puts `view` (may be null) at `index` of `row` in place of the one shown
  // there, handing that one back to its home.
  static void showBarView(QHBoxLayout* row, int index, QWidget* view, QPointer<QWidget>& shown,
                          QPointer<QWidget>& home);

  QToolButton* left_;
  QToolButton* right_;
  QLabel* title_;
  QHBoxLayout* titleRow_;
  QHBoxLayout* leftRow_;
  QPointer<QWidget> titleView_;
  QPointer<QWidget> titleViewHome_;
  QPointer<QWidget> leftView_;
  QPointer<QWidget> leftViewHome_;
  bool backShown_ = false;
  QColor tint_ = Qt::white;
};

}  // namespace quizdeck::qt
