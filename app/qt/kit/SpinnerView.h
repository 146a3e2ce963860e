#pragma once
// Twelve spokes in a circle in the tint colour: while a pull grows, as many
// spokes appear as the pull's progress allows; while loading, all spokes
// show and the bright one goes round. Draws only; the owner sets the state.

#include <QColor>
#include <QTimer>
#include <QWidget>

namespace quizdeck::qt {

class SpinnerView final : public QWidget {
  Q_OBJECT
 public:
  explicit SpinnerView(QWidget* parent = nullptr);

  void setColor(const QColor& color);
  // 0 ... 1: share of the spokes shown.
  void setProgress(double progress);
  void setRotating(bool rotating);
  bool isRotating() const { return timer_.isActive(); }
  int visibleSpokes() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_{110, 110, 110};
  double progress_ = 0;
  int phase_ = 0;
  QTimer timer_;
};

}  // namespace quizdeck::qt
