#pragma once
// A horizontally paging strip: a row of pages, each as wide as the strip,
// of which the strip shows one at a time. The screen places the few live
// page widgets at their page positions; the strip moves them as its offset
// changes, so pages outside the view cost nothing but their widget.
//
// The user pages by dragging sideways (also across a web page: a drag that
// is mostly horizontal belongs to the strip) or by a horizontal wheel or
// trackpad swipe; on release the strip settles on the nearest page (or the
// next one in the direction of a quick flick). Every movement the user makes
// is reported through `userScrolled` (offset in points); moves the screen
// asks for with scrollTo() are not reported back. Main thread only.

#include <QPointer>
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

class QVariantAnimation;
class QTimer;

namespace quizdeck::qt {

class PageStrip final : public QWidget {
  Q_OBJECT
 public:
  // How long an animated move takes. Short: stepping must feel immediate.
  static constexpr int kAnimationMs = 60;

  explicit PageStrip(QWidget* parent = nullptr);
  ~PageStrip() override;

  void setPageCount(int count);
  int pageCount() const { return pageCount_; }
  double offset() const { return offset_; }
  double pageWidth() const { return width(); }

  // Shows `page` at page position `position` (-1 removes it from the strip
  // without deleting it). A widget placed elsewhere before moves. A page is
  // shown only while some of it is in sight (the neighbours during a drag or
  // a move), and hidden otherwise.
  void placePage(QWidget* page, int position);
  // Takes every placed page out of the strip (reparented to nothing, hidden,
  // not deleted), for an owner that outlives the strip. Pages still placed
  // when the strip goes are deleted with it, as its children.
  void releasePages();

  // Moves to `offset` (clamped to the pages), animated or at once.
  void scrollTo(double offset, bool animated);
  bool isAnimating() const;

 Q_SIGNALS:
  void userScrolled(double offset);
  // The strip's size changed (page width and height, in points).
  void resized(double width, double height);
  // An animated move (or a settle after a drag) reached its end.
  void settled();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setOffset(double offset, bool byUser);
  void layoutPages();
  void layoutPage(QWidget* page, int position);
  void focusPageInSight();
  double clamp(double offset) const;
  void settle(double velocity);
  // Positions are global; times are the events' time stamps (ms).
  bool dragPress(const QPointF& globalPos, quint64 time);
  bool dragMove(const QPointF& globalPos, quint64 time);
  bool dragRelease(const QPointF& globalPos, quint64 time);
  void watch(QWidget* widget);

  int pageCount_ = 0;
  double offset_ = 0;
  // The focus was in a page that went out of sight: the page in sight takes
  // it as soon as there is one.
  bool focusToPageInSight_ = false;
  std::map<QWidget*, int> pages_;
  QVariantAnimation* animation_ = nullptr;
  bool animationByUser_ = false;
  QTimer* wheelSettle_ = nullptr;
  double wheelVelocity_ = 0;
  // A press that may become a drag.
  bool pressed_ = false;
  bool dragging_ = false;
  QPointF pressPos_;
  QPointF lastPos_;
  double pressOffset_ = 0;
  double velocity_ = 0;
  std::vector<std::pair<quint64, double>> samples_;  // (time stamp, x)
};

}  // namespace quizdeck::qt
