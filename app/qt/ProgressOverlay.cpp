/*
 * Shows a centred card over its parent widget. present() records the kind and text and starts one
 * of two timers. spin_ advances the spinner angle while a progress message is shown. dismiss_
 * fires once to hide a success or error message. An event filter on the parent keeps the overlay
 * the same size as the parent. cardRect() computes the card's size from the text, and paintEvent
 * draws the card, the icon and the wrapped text inside it.
 */
#include "ProgressOverlay.h"

#include <QAccessible>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include "views/Accessibility.h"

namespace quizdeck::qt {

ProgressOverlay::ProgressOverlay(QWidget* parent) : QWidget(parent) {
  // Mouse events land on the overlay itself, so the widgets it covers do not receive clicks while
  // it is shown.
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  setObjectName("progressOverlay");
  // A screen reader speaks each message as it appears, and finds it in the
  // window while it is shown.
  Accessibility::markNotification(this);
  spin_.setInterval(80);
  connect(&spin_, &QTimer::timeout, this, [this] {
    // Twelve spokes 30° apart: each 80 ms tick moves by one spoke, and a full turn takes 12 ticks,
    // about 960 ms.
    angle_ = (angle_ + 30) % 360;
    update();
  });
  dismiss_.setSingleShot(true);
  connect(&dismiss_, &QTimer::timeout, this, &ProgressOverlay::dismiss);
  // The parent must be non-null here; it is dereferenced without a check.
  parent->installEventFilter(this);
  hide();
}

void ProgressOverlay::present(Kind kind, const QString& text, double seconds) {
  kind_ = kind;
  text_ = text;
  // Stopped first so a pending hide left over from an earlier success or error cannot close the
  // new message.
  dismiss_.stop();
  if (kind == Kind::progress) {
    spin_.start();
  } else {
    spin_.stop();
    // For example, the default 1.5 seconds gives a 1500 ms single-shot timer.
    dismiss_.start(static_cast<int>(seconds * 1000));
  }
  // Sized to the parent now, because the overlay may not have been placed since it was
  // constructed.
  place();
  setAccessibleName(text);
  // show() on a widget that is already visible does nothing, so a replacement message needs its
  // own ObjectShow event. A hidden overlay announces itself when shown.
  if (isVisible()) {
    // A message that replaces the one shown appears anew.
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
  }
  show();
  raise();
  update();
}

void ProgressOverlay::dismiss() {
  spin_.stop();
  dismiss_.stop();
  hide();
}

bool ProgressOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) place();
  return QWidget::eventFilter(watched, event);
}

void ProgressOverlay::place() {
  if (parentWidget()) setGeometry(parentWidget()->rect());
}

QRect ProgressOverlay::cardRect() const {
  QFont f = font();
  f.setPixelSize(15);
  const QFontMetrics metrics(f);
  // The card is the text's width plus 32 of padding, at least 100 and at most the overlay width
  // minus 80. Example: text 200 px wide in a 600 px overlay gives min(520, max(100, 232)) = 232.
  const int textWidth = std::min(width() - 80, std::max(100, metrics.horizontalAdvance(text_) + 32));
  const QRect textBox = metrics.boundingRect(QRect(0, 0, textWidth - 32, 1000), Qt::TextWordWrap, text_);
  const int w = std::max(120, textWidth);
  // 24 top margin, 40 icon band, then a 12 gap and the wrapped text height, then 20 bottom margin.
  // Empty text gives 84; text 18 px high gives 114.
  const int h = 24 + 40 + (text_.isEmpty() ? 0 : 12 + textBox.height()) + 20;
  return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

void ProgressOverlay::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRect card = cardRect();
  QPainterPath path;
  path.addRoundedRect(card, 12, 12);
  p.fillPath(path, QColor(0, 0, 0, 200));

  // The icon's centre sits in the middle of the 40-pixel band below the 24-pixel top margin.
  const QPoint centre(card.center().x(), card.top() + 24 + 20);
  QPen pen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  switch (kind_) {
    case Kind::progress:
      for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(centre);
        p.rotate(angle_ + i * 30);
        QColor c = Qt::white;
        // Alpha rises from 0.15 at i=0 to 1.0 at i=11, so the brightest spoke leads and the faint
        // tail follows as angle_ turns.
        c.setAlphaF(0.15 + 0.85 * i / 11.0);
        p.setPen(QPen(c, 3.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPoint(0, -10), QPoint(0, -18));
        p.restore();
      }
      break;
    case Kind::success:
      p.drawEllipse(centre, 18, 18);
      p.drawPolyline(QPolygon({centre + QPoint(-9, 0), centre + QPoint(-3, 7), centre + QPoint(10, -7)}));
      break;
    case Kind::error:
      p.drawEllipse(centre, 18, 18);
      p.drawLine(centre + QPoint(-7, -7), centre + QPoint(7, 7));
      p.drawLine(centre + QPoint(7, -7), centre + QPoint(-7, 7));
      break;
  }
  if (!text_.isEmpty()) {
    QFont f = font();
    f.setPixelSize(15);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text box starts just below the icon band and is inset 16 on each side, matching the 32
    // of padding that cardRect reserves.
    const QRect textRect(card.left() + 16, card.top() + 24 + 40 + 12, card.width() - 32,
                         card.bottom() - (card.top() + 24 + 40 + 12) - 12);
    p.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text_);
  }
}

}  // namespace quizdeck::qt
