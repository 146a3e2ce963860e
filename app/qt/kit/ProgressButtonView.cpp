#include "kit/ProgressButtonView.h"

#include <QPainter>

#include <cmath>

#include "kit/KitStyle.h"
#include "views/Accessibility.h"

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
  // The description says only what the title does not: how far a download
  // is, and, on the button that follows a download, that it has finished.
  const std::int64_t state = model_->state();
  QString description;
  if (state == 1) description = QString("下载进度 %1%").arg(std::lround(model_->progress() * 100));
  else if (state == 2 && (downloaded_ || shownState_ == 1)) description = QString::fromUtf8("下载完成");
  const bool finished = state == 2 && shownState_ == 1;
  downloaded_ = state == 2 && !description.isEmpty();
  shownState_ = state;
  if (description != accessibleDescription()) setAccessibleDescription(description);
  // The button keeps the keyboard while it downloads (the model ignores its
  // taps then): a disabled button would send the focus elsewhere, and the
  // candidate would have to look for it again.
  setEnabled(model_->isEnabled() || state == 1);
  // The end of a download is said, on the button that now goes on.
  if (finished && isVisible()) {
    if (!hasFocus()) setFocus(Qt::OtherFocusReason);
    Accessibility::announce(this, QString::fromUtf8("%1。%2").arg(description, title));
  }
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
