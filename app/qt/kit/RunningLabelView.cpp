/*
 * Shows a RunningLabel model as a strip whose child label gets the model's shown text, font,
 * colour and size on each change of the model. A linear animation moves that label left, from
 * scrollFromX to scrollToX over scrollSeconds, and is restarted only when the model's run count
 * differs from the last one started. The view connects to the model's change signal on
 * construction and disconnects on destruction. Its own painting is just the background fill behind
 * the transparent label.
 */
#include "kit/RunningLabelView.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

#include "kit/KitStyle.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {

RunningLabelView::RunningLabelView(std::shared_ptr<RunningLabel> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setMinimumHeight(static_cast<int>(model_->height()));
  label_ = new PlainLabel(this);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  animation_ = new QVariantAnimation(this);
  animation_->setEasingCurve(QEasingCurve::Linear);
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& v) { label_->move(-static_cast<int>(std::lround(v.toDouble())), 0); });
  // The slot captures this, and the model is shared and may outlive the view, so the connection is
  // kept for the destructor to undo.
  connection_ = model_->changed.connect([this] { redraw(); });
  redraw();
}

RunningLabelView::~RunningLabelView() {
  model_->changed.disconnect(connection_);
}

void RunningLabelView::redraw() {
  label_->setText(QString::fromStdString(model_->shownText()));
  label_->setFont(toQFont(model_->font(), 17));
  label_->setStyleSheet(QString("color: %1; background: transparent;").arg(cssColor(model_->color())));
  label_->resize(static_cast<int>(std::ceil(model_->contentWidth())), static_cast<int>(model_->height()));
  // The accessible name is the model's text, not the shown text, so assistive technology hears the
  // text without the strip's repetition.
  label_->setAccessibleName(QString::fromStdString(model_->text()));
  setAccessibleName(label_->accessibleName());
  // Redraws within the same run leave a running scroll alone. shownRun_ starts at 0, so a model
  // whose run count is 0 starts no scroll until the count changes.
  if (model_->runCount() != shownRun_) {
    shownRun_ = model_->runCount();
    animation_->stop();
    animation_->setStartValue(model_->scrollFromX());
    animation_->setEndValue(model_->scrollToX());
    // Seconds to whole milliseconds, truncated: 2.5 s gives 2500 ms.
    animation_->setDuration(static_cast<int>(model_->scrollSeconds() * 1000));
    animation_->start();
  }
}

void RunningLabelView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), toQColor(RunningLabel::kBackgroundColor));
}

}  // namespace quizdeck::qt
