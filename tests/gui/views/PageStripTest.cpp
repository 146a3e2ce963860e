// The paging strip the question pager shows its pages in: pages sit at their
// positions, the user's drags and swipes are reported and settle on a whole
// page, and the screen's own moves are not reported back.

#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWheelEvent>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "views/PageStrip.h"

namespace quizdeck::qt {
namespace {

bool waitUntil(const std::function<bool()>& done, int milliseconds = 3000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  }
  return true;
}

class PageStripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    strip = std::make_unique<PageStrip>();
    strip->resize(300, 400);
    strip->setPageCount(5);
    for (int i = 0; i < 3; ++i) {
      pages[i] = new QWidget;
      strip->placePage(pages[i], i);
    }
    strip->show();
  }
  // A drag with the mouse pressed on `target` (a page), from x0 to x1 of the
  // strip at mid-height. The page moves under the pointer as the strip
  // follows, so each point is mapped into the page when it is sent.
  void drag(QWidget* target, int x0, int x1, int stepDelay = 5) {
    const int y = strip->height() / 2;
    auto at = [&](int x) { return target->mapFrom(strip.get(), QPoint(x, y)); };
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at(x0));
    const int step = x1 > x0 ? 15 : -15;
    for (int x = x0 + step; (step > 0) ? x < x1 : x > x1; x += step) QTest::mouseMove(target, at(x), stepDelay);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at(x1), stepDelay);
  }

  std::unique_ptr<PageStrip> strip;
  QWidget* pages[3] = {};
};

TEST_F(PageStripTest, PagesFollowTheOffsetAndLeaveWithoutBeingDeleted) {
  EXPECT_EQ(pages[1]->geometry(), QRect(300, 0, 300, 400));
  strip->scrollTo(300, false);
  EXPECT_EQ(pages[0]->geometry(), QRect(-300, 0, 300, 400));
  EXPECT_EQ(pages[1]->geometry(), QRect(0, 0, 300, 400));
  strip->placePage(pages[0], 3);  // reused for a later page
  EXPECT_EQ(pages[0]->geometry(), QRect(600, 0, 300, 400));

  strip->scrollTo(99999, false);
  EXPECT_DOUBLE_EQ(strip->offset(), 4 * 300) << "clamped to the last page";

  QPointer<QWidget> kept = pages[2];
  strip->releasePages();
  strip.reset();
  ASSERT_TRUE(kept) << "the pages belong to their owner, not the strip";
  EXPECT_EQ(kept->parentWidget(), nullptr);
  for (QWidget* page : pages) delete page;
}

// Only what is in sight is shown, so Tab and assistive technology never reach
// the next question; the keyboard focus in a page that leaves goes to the
// page that comes.
TEST_F(PageStripTest, OnlyPagesInSightAreShownAndTheFocusFollowsThem) {
  // The window's next control after the pages (in the pager: the answer
  // card's button), where Qt would put the focus of a page that is hidden.
  auto* next = new QPushButton("答题卡", strip.get());
  next->show();
  pages[0]->setFocusPolicy(Qt::StrongFocus);
  strip->activateWindow();
  EXPECT_FALSE(pages[0]->isHidden());
  EXPECT_TRUE(pages[1]->isHidden());
  EXPECT_TRUE(pages[2]->isHidden());
  pages[0]->setFocus();
  ASSERT_TRUE(waitUntil([&] { return pages[0]->hasFocus(); }));

  strip->scrollTo(150, false);  // half way: both in sight, as during a drag
  EXPECT_FALSE(pages[0]->isHidden());
  EXPECT_FALSE(pages[1]->isHidden());
  EXPECT_TRUE(pages[0]->hasFocus());

  strip->scrollTo(300, false);
  EXPECT_TRUE(pages[0]->isHidden());
  EXPECT_FALSE(pages[1]->isHidden());
  EXPECT_TRUE(pages[1]->hasFocus()) << "not the next control of the window";
  EXPECT_FALSE(next->hasFocus());
}

TEST_F(PageStripTest, ScreenMovesAreNotReportedBack) {
  QSignalSpy scrolled(strip.get(), &PageStrip::userScrolled);
  QSignalSpy settled(strip.get(), &PageStrip::settled);
  strip->scrollTo(600, true);
  EXPECT_TRUE(strip->isAnimating());
  ASSERT_TRUE(waitUntil([&] { return settled.count() == 1; }));
  EXPECT_DOUBLE_EQ(strip->offset(), 600);
  EXPECT_EQ(scrolled.count(), 0);
}

struct DragCase {
  const char* what;
  int from;
  int to;
  int stepDelay;
  double expected;
};

TEST_F(PageStripTest, DragsOverAPageSettleOnAWholePage) {
  const DragCase cases[] = {
      {"most of a page to the left: the next page", 280, 60, 5, 300},
      {"a short slow drag falls back", 200, 150, 40, 0},
      {"a short quick flick still turns the page", 200, 120, 1, 300},
      {"a drag to the right on the first page stays", 50, 280, 5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    strip->scrollTo(0, false);
    QSignalSpy scrolled(strip.get(), &PageStrip::userScrolled);
    // Pressed on the page, as on a web page: the strip sees it through its filter.
    drag(pages[0], c.from, c.to, c.stepDelay);
    ASSERT_TRUE(waitUntil([&] { return !strip->isAnimating(); }));
    EXPECT_DOUBLE_EQ(strip->offset(), c.expected);
    if (c.from != c.to && c.to < c.from) {
      ASSERT_GT(scrolled.count(), 0) << "the user's movement is reported";
      EXPECT_DOUBLE_EQ(scrolled.last().at(0).toDouble(), c.expected) << "the last report is where it settled";
    }
  }
}

TEST_F(PageStripTest, AHorizontalSwipeTurnsThePageAVerticalOneDoesNot) {
  auto wheel = [&](QPoint pixels) {
    QWheelEvent event(QPointF(150, 200), strip->mapToGlobal(QPointF(150, 200)), pixels, pixels * 2, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(strip.get(), &event);
    return event.isAccepted();
  };
  EXPECT_FALSE(wheel(QPoint(0, -120))) << "vertical: left to the page";
  EXPECT_DOUBLE_EQ(strip->offset(), 0);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(wheel(QPoint(-20, 0)));
  ASSERT_TRUE(waitUntil([&] { return strip->offset() == 300 && !strip->isAnimating(); }))
      << "a short swipe settles on the next page; offset " << strip->offset();
}

}  // namespace
}  // namespace quizdeck::qt
