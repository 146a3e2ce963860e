#include "kit/ProgressButtonView.h"

#include <QPainter>

#include <cmath>

#include "kit/KitStyle.h"

namespace quizdeck::qt {

ProgressButtonView::ProgressButtonView(std::shared_ptr<QZProgressButton> model, QWidget* parent)
    : QAbstractButton(parent), model_(std::move(model)) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setMinimumHeight(44);
  connect(this, &QAbstractButton::clicked, this, [this] { model_->click(); });
  connection_ = model_->changed.connect([this] { redraw(); });
  redraw();
}

ProgressButtonView::~ProgressButtonView() {
  model_->changed.disconnect(connection_);
}

void ProgressButtonView::redraw() {
  const QString title = QString::fromStdString(model_->title());
  setText(title);
  setAccessibleName(title);
  setAccessibleDescription(QString("下载进度 %1%").arg(std::lround(model_->progress() * 100)));
  setEnabled(model_->isEnabled());
  update();
}

void ProgressButtonView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), toQColor(QZProgressButton::backgroundColor()));
  const QColor bar = toQColor(QZProgressButton::progressColor().value_or(Color::rgb(26, 154, 174)));
  const double barWidth = model_->progressWidth(width());
  painter.fillRect(QRectF(0, 0, barWidth, height()), bar);
  if (isDown()) painter.fillRect(rect(), QColor(0, 0, 0, 40));
  QFont font = this->font();
  font.setPixelSize(18);
  painter.setFont(font);
  painter.setPen(toQColor(QZProgressButton::titleColor()));
  painter.drawText(rect(), Qt::AlignCenter, text());
  painter.fillRect(QRectF(0, 0, width(), QZProgressButton::kRuleWidth), toQColor(QZProgressButton::ruleColor()));
  if (hasFocus()) {
    painter.setPen(QPen(QColor(255, 255, 255, 200), 2, Qt::DashLine));
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
  }
}

}  // namespace quizdeck::qt
