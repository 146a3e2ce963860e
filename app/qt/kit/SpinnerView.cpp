/*
 * Draws a ring of twelve spokes. When it is not rotating, the progress alone sets how many spokes
 * show. Rotating starts an 80 ms timer that advances phase_ and repaints, with every spoke shown
 * and each one's opacity graded by its distance from the phase. The progress and rotation setters
 * repaint only on a real change.
 */
#include "kit/SpinnerView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quizdeck::qt {

namespace {
constexpr int kSpokes = 12;
}

SpinnerView::SpinnerView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  timer_.setInterval(80);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // The phase wraps from 11 back to 0, so one full turn takes 12 × 80 = 960 ms.
    phase_ = (phase_ + 1) % kSpokes;
    update();
  });
}

void SpinnerView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void SpinnerView::setProgress(double progress) {
  progress = std::clamp(progress, 0.0, 1.0);
  // The exact compare after clamping skips the repaint when a pull sets the same value again, such
  // as 1.0 for every step past the end.
  if (progress == progress_) return;
  progress_ = progress;
  update();
}

void SpinnerView::setRotating(bool rotating) {
  if (rotating == timer_.isActive()) return;
  if (rotating) {
    timer_.start();
  } else {
    timer_.stop();
  }
  update();
}

int SpinnerView::visibleSpokes() const {
  // The small epsilon stops rounding noise from adding a spoke: a product of 1.0000000001 still
  // gives 1. A progress of 0.5 gives 6 spokes, and 0 gives none, so paintEvent draws nothing.
  return timer_.isActive() ? kSpokes : static_cast<int>(std::ceil(progress_ * kSpokes - 1e-9));
}

void SpinnerView::paintEvent(QPaintEvent*) {
  const int shown = visibleSpokes();
  if (shown == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(width(), height());
  // The radius keeps 2 px from the edge and is capped at 14: a 20 px square gives 8, a 40 px one
  // gives 14.
  const double radius = std::min(side / 2 - 2, 14.0);
  painter.translate(width() / 2.0, height() / 2.0);
  QPen pen(color_);
  pen.setWidthF(std::max(2.0, radius / 5));
  pen.setCapStyle(Qt::RoundCap);
  for (int i = 0; i < shown; ++i) {
    QColor c = color_;
    // The spoke at the phase is faintest (alpha 0.25) and the one just before it is fully opaque.
    // With phase 3, spoke 3 gets 0.25 and spoke 2 gets 1.0.
    if (timer_.isActive()) c.setAlphaF(static_cast<float>(0.25 + 0.75 * ((i - phase_ + kSpokes) % kSpokes) / (kSpokes - 1.0)));
    pen.setColor(c);
    painter.setPen(pen);
    painter.save();
    // Spoke 0 points straight up, and each next one is turned a further 30° clockwise.
    painter.rotate(360.0 * i / kSpokes);
    painter.drawLine(QPointF(0, -radius * 0.45), QPointF(0, -radius));
    painter.restore();
  }
}

}  // namespace quizdeck::qt
