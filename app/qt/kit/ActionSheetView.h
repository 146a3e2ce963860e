#pragma once
// Draws a panel the core lays out itself (the application's action sheet)
// over the host window: the window dims to 40 % black while the panel and its
// bottom button slide up from below over 0.25 s; they slide down and fade
// away on close. A press on a button goes to the panel; a press outside the
// panel and the bottom button, or Escape, is a tap outside. Buttons are
// named by their titles and reached with Tab. Main thread only.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/Presenter.h"

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace quizdeck::qt {

class ActionSheetView final : public QWidget {
  Q_OBJECT
 public:
  ActionSheetView(std::shared_ptr<platform::PresentedPanel> panel, QWidget* host);
  ~ActionSheetView() override;

  const platform::PresentedPanel* panel() const { return panel_.get(); }
  // Slides in; slides out and deletes itself (the panel is released then).
  void present();
  void dismiss();
  bool isDismissing() const { return dismissing_; }

  // For tests: the buttons in index order (the bottom one last), the card.
  const std::vector<QPushButton*>& buttons() const { return buttons_; }
  QWidget* card() const { return card_; }
  QWidget* sliding() const { return total_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutPieces();
  void setShown(double fraction);

  std::shared_ptr<platform::PresentedPanel> panel_;
  QWidget* total_ = nullptr;
  QWidget* card_ = nullptr;
  QLabel* title_ = nullptr;
  std::vector<QWidget*> rules_;
  std::vector<QPushButton*> buttons_;
  QVariantAnimation* animation_ = nullptr;
  double shown_ = 0;
  bool dismissing_ = false;
};

}  // namespace quizdeck::qt
