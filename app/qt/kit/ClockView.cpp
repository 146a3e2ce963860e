/*
 * Builds the clock widget once from the model's frames and then refreshes its labels in place
 * whenever the model signals a change. The constructor sizes the widget from the model frame,
 * places both labels, remembers the model's current announcement count, subscribes to the model's
 * changed signal and draws once. The destructor drops that subscription. redraw copies the text,
 * colour and spoken text to the labels, reloads the icon only when its name changes, and announces
 * only when the announcement count has moved since the last redraw.
 */
#include "kit/ClockView.h"

#include <QAccessible>

#include "kit/KitStyle.h"
#include "views/Accessibility.h"
#include "views/PlainLabel.h"

namespace quizdeck::qt {

ClockView::ClockView(std::shared_ptr<QZClockView> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  icon_ = new PlainLabel(this);
  icon_->setScaledContents(true);
  icon_->setAccessibleName("时钟");
  time_ = new PlainLabel(this);
  time_->setAlignment(Qt::AlignCenter);
  time_->setFont(toQFont(QZClockView::font(), 15));
  // The fixed size comes from sizeHint, which rounds the model frame outward to whole pixels, so
  // the label frames placed next fit inside it.
  setFixedSize(sizeHint());
  icon_->setGeometry(QRectF(model_->iconFrame().x, model_->iconFrame().y, model_->iconFrame().width,
                            model_->iconFrame().height)
                         .toAlignedRect());
  const Rect label = model_->timeLabelFrame();
  time_->setGeometry(QRectF(label.x, label.y, label.width, label.height).toAlignedRect());
  // Starting from the model's current count keeps an announcement made before this view existed
  // from being spoken again on the first redraw.
  announced_ = model_->announcementCount();
  // The lambda captures this, so the destructor must disconnect before the widget is freed.
  connection_ = model_->changed.connect([this] { redraw(); });
  redraw();
}

ClockView::~ClockView() {
  model_->changed.disconnect(connection_);
}

QSize ClockView::sizeHint() const {
  return QRectF(0, 0, model_->frame().width, model_->frame().height).toAlignedRect().size();
}

void ClockView::redraw() {
  time_->setText(QString::fromStdString(model_->timeText()));
  time_->setStyleSheet(QString("color: %1; background: transparent;").arg(cssColor(model_->textColor())));
  const QString spoken = QString::fromStdString(model_->accessibleText());
  time_->setAccessibleName(spoken);
  setAccessibleName(spoken);
  // Comparing icon names skips reloading the pixmap on every tick; a model with no image file
  // gives an empty pixmap.
  if (model_->iconName() != shownIcon_) {
    shownIcon_ = model_->iconName();
    const auto file = model_->iconImage();
    icon_->setPixmap(file ? QPixmap(QString::fromStdString(file->string())) : QPixmap());
  }
  if (model_->announcementCount() != announced_) {
    announced_ = model_->announcementCount();
    const QString text = QString::fromStdString(model_->announcement());
    // Said without moving the focus from the question being answered.
    Accessibility::announce(this, text);
    Q_EMIT announced(text);
  }
  // Raised on every redraw, so assistive technology rereads the time label even when only its text
  // changed.
  QAccessibleEvent nameChanged(time_, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&nameChanged);
}

}  // namespace quizdeck::qt
