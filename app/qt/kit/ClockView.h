#pragma once
// Draws the exam clock model: its icon and the remaining time, redrawn in
// place on every tick (the widgets are made once, so the clock can sit in a
// navigation bar's title view without the bar being rebuilt). Assistive
// technology reads "剩余时间 12分05秒"; the warnings at 15 minutes, 5 minutes
// and 30 seconds and the end of the time are said without moving the focus
// (views/Accessibility.h). Main thread only.

#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <memory>
#include <string>

#include "exam/QZClockView.h"

namespace quizdeck::qt {

class ClockView final : public QWidget {
  Q_OBJECT
 public:
  ClockView(std::shared_ptr<QZClockView> model, QWidget* parent = nullptr);
  ~ClockView() override;

  const std::shared_ptr<QZClockView>& model() const { return model_; }
  QLabel* timeLabel() const { return time_; }
  QLabel* iconLabel() const { return icon_; }
  // Alerts raised for assistive technology so far.
  int announcements() const { return announced_; }
  QSize sizeHint() const override;

 Q_SIGNALS:
  void announced(const QString& text);

 private:
  void redraw();

  std::shared_ptr<QZClockView> model_;
  ChangeSignal::Connection connection_ = 0;
  QLabel* icon_ = nullptr;
  QLabel* time_ = nullptr;
  std::string shownIcon_;
  int announced_ = 0;
};

}  // namespace quizdeck::qt
