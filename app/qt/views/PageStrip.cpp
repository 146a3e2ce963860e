#include "PageStrip.h"

#include <QAccessible>
#include <QApplication>
#include <QChildEvent>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QTimer>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "views/Accessibility.h"

namespace quizdeck::qt {
namespace {

// A press becomes a drag of the strip once it moved this far, mostly sideways.
constexpr double kDragThreshold = 12;
// A release faster than this (points per millisecond) flicks to the next page.
constexpr double kFlickVelocity = 0.5;
// The drag speed at release is measured over this last stretch of time.
constexpr quint64 kVelocityWindowMs = 80;

}  // namespace

PageStrip::PageStrip(QWidget* parent) : QWidget(parent) {
  setObjectName("pageStrip");
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Only the page in sight (and a neighbour while moving) is in the tree.
  Accessibility::markVisibleChildrenOnly(this, QAccessible::Client);
  animation_ = new QVariantAnimation(this);
  animation_->setDuration(kAnimationMs);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation_, &QVariantAnimation::valueChanged, this,
          [this](const QVariant& value) { setOffset(value.toDouble(), animationByUser_); });
  connect(animation_, &QVariantAnimation::finished, this, [this] { Q_EMIT settled(); });
  wheelSettle_ = new QTimer(this);
  wheelSettle_->setSingleShot(true);
  wheelSettle_->setInterval(120);
  connect(wheelSettle_, &QTimer::timeout, this, [this] {
    settle(wheelVelocity_);
    wheelVelocity_ = 0;
  });
}

PageStrip::~PageStrip() = default;

void PageStrip::setPageCount(int count) {
  pageCount_ = std::max(0, count);
  setOffset(clamp(offset_), false);
}

void PageStrip::watch(QWidget* widget) {
  widget->installEventFilter(this);
  for (QObject* child : widget->children()) {
    if (auto* w = qobject_cast<QWidget*>(child)) watch(w);
  }
}

void PageStrip::placePage(QWidget* page, int position) {
  if (!page) return;
  if (position < 0) {
    if (pages_.erase(page)) page->hide();
    return;
  }
  if (page->parentWidget() != this) page->setParent(this);
  // Drags on the page (and on what it later holds) move the strip.
  if (!pages_.count(page)) watch(page);
  pages_[page] = position;
  layoutPage(page, position);
  if (focusToPageInSight_) focusPageInSight();
}

void PageStrip::layoutPage(QWidget* page, int position) {
  const int w = width();
  const QRect frame(static_cast<int>(std::lround(position * static_cast<double>(w) - offset_)), 0, w, height());
  page->setGeometry(frame);
  // A page out of sight is hidden: the keyboard's Tab and assistive
  // technology reach only what the candidate sees, never the next question.
  // The keyboard focus inside a page going out of sight moves to the page in
  // sight, not to whatever control comes next in the window.
  QWidget* focus = QApplication::focusWidget();
  const bool hadFocus = page->isVisible() && focus && (page == focus || page->isAncestorOf(focus));
  const bool inSight = frame.intersects(rect());
  if (inSight == !page->isHidden()) return;
  // A page coming into sight is met afresh by assistive technology: what a
  // screen reader once read of it while it was hidden (invisible) would
  // otherwise stay, and its review would skip the page.
  if (inSight) Accessibility::renewIdentity(page);
  page->setVisible(inSight);
  if (inSight) Accessibility::childAdded(page);
  if (hadFocus && page->isHidden()) focusToPageInSight_ = true;
}

void PageStrip::releasePages() {
  for (auto& [page, position] : pages_) {
    if (!page) continue;
    page->hide();
    page->removeEventFilter(this);
    page->setParent(nullptr);
  }
  pages_.clear();
}

double PageStrip::clamp(double offset) const {
  const double last = std::max(0, pageCount_ - 1) * pageWidth();
  return std::clamp(offset, 0.0, last);
}

void PageStrip::layoutPages() {
  for (auto& [page, position] : pages_) layoutPage(page, position);
  if (focusToPageInSight_) focusPageInSight();
}

void PageStrip::focusPageInSight() {
  const QPoint centre = rect().center();
  for (auto& [page, position] : pages_) {
    if (page->isVisible() && page->geometry().contains(centre)) {
      page->setFocus(Qt::OtherFocusReason);
      focusToPageInSight_ = false;
      return;
    }
  }
}

void PageStrip::setOffset(double offset, bool byUser) {
  offset_ = offset;
  layoutPages();
  if (byUser) Q_EMIT userScrolled(offset_);
}

bool PageStrip::isAnimating() const { return animation_->state() == QAbstractAnimation::Running; }

void PageStrip::scrollTo(double offset, bool animated) {
  offset = clamp(offset);
  animation_->stop();
  if (!animated || std::fabs(offset - offset_) < 0.5) {
    setOffset(offset, false);
    Q_EMIT settled();
    return;
  }
  animationByUser_ = false;
  animation_->setStartValue(offset_);
  animation_->setEndValue(offset);
  animation_->start();
}

void PageStrip::settle(double velocity) {
  const double w = pageWidth();
  if (w <= 0) return;
  double page = std::round(offset_ / w);
  if (velocity > kFlickVelocity) page = std::floor(offset_ / w) + 1;
  if (velocity < -kFlickVelocity) page = std::ceil(offset_ / w) - 1;
  const double target = clamp(page * w);
  animation_->stop();
  if (std::fabs(target - offset_) < 0.5) {
    setOffset(target, true);
    Q_EMIT settled();
    return;
  }
  animationByUser_ = true;
  animation_->setStartValue(offset_);
  animation_->setEndValue(target);
  animation_->start();
}

void PageStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutPages();
  Q_EMIT resized(width(), height());
}

void PageStrip::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->pixelDelta().isNull() ? event->angleDelta() / 2 : event->pixelDelta();
  if (std::abs(delta.x()) <= std::abs(delta.y())) {
    event->ignore();
    return;
  }
  animation_->stop();
  setOffset(clamp(offset_ - delta.x()), true);
  wheelVelocity_ = -delta.x() > 0 ? 1 : -1;
  wheelSettle_->start();
  event->accept();
}

bool PageStrip::dragPress(const QPointF& globalPos, quint64 time) {
  pressed_ = true;
  dragging_ = false;
  pressPos_ = lastPos_ = globalPos;
  pressOffset_ = offset_;
  velocity_ = 0;
  samples_.clear();
  samples_.push_back({time, globalPos.x()});
  return false;
}

bool PageStrip::dragMove(const QPointF& globalPos, quint64 time) {
  if (!pressed_) return false;
  const QPointF moved = globalPos - pressPos_;
  if (!dragging_) {
    if (std::fabs(moved.x()) < kDragThreshold || std::fabs(moved.x()) < 2 * std::fabs(moved.y())) return false;
    dragging_ = true;
    animation_->stop();
  }
  // The speed over the last moments of the drag, not of its last step
  // alone: a release a few points after the last move says little.
  samples_.push_back({time, globalPos.x()});
  while (samples_.size() > 2 && time - samples_[1].first >= kVelocityWindowMs) samples_.erase(samples_.begin());
  const auto& first = samples_.front();
  velocity_ = -(globalPos.x() - first.second) / static_cast<double>(std::max<quint64>(1, time - first.first));
  lastPos_ = globalPos;
  setOffset(clamp(pressOffset_ - moved.x()), true);
  return true;
}

bool PageStrip::dragRelease(const QPointF& globalPos, quint64 time) {
  const bool wasDragging = dragging_;
  if (dragging_) dragMove(globalPos, time);
  pressed_ = false;
  dragging_ = false;
  if (wasDragging) settle(velocity_);
  return wasDragging;
}

void PageStrip::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragPress(event->globalPosition(), event->timestamp());
}
void PageStrip::mouseMoveEvent(QMouseEvent* event) { dragMove(event->globalPosition(), event->timestamp()); }
void PageStrip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragRelease(event->globalPosition(), event->timestamp());
}

bool PageStrip::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::ChildAdded:
      // A web view makes the widget that takes its input once it renders.
      if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child())) watch(child);
      break;
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) dragPress(mouse->globalPosition(), mouse->timestamp());
      break;
    }
    case QEvent::MouseMove:
      // Once the strip took the drag, the page no longer sees it.
      if (auto* mouse = static_cast<QMouseEvent*>(event); dragMove(mouse->globalPosition(), mouse->timestamp()))
        return true;
      break;
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton && dragRelease(mouse->globalPosition(), mouse->timestamp())) return true;
      break;
    }
    default:
      break;
  }
  (void)watched;
  return QWidget::eventFilter(watched, event);
}

}  // namespace quizdeck::qt
