// The kit's widgets in a real (offscreen) Qt window: a list pulled down with
// the mouse, the wheel, a finger and F5; the progress button; the clock
// ticking in place; the action sheet over a dimmed window; the running
// label. Screenshots go to the build directory (and to
// $QUIZDECK_SCREENSHOTS when set).

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QtMainLoop.h"
#include "QtPorts.h"
#include "QtPresenter.h"
#include "exam/QZClockView.h"
#include "exam/RunningLabel.h"
#include "views/Accessibility.h"
#include "kit/ActionSheetView.h"
#include "kit/ClockView.h"
#include "kit/ProgressButtonView.h"
#include "kit/PullRefreshTableView.h"
#include "kit/RunningLabelView.h"
#include "kit/SpinnerView.h"
#include "platform/headless/HeadlessPlatform.h"
#include "testing/GuiTestSupport.h"
#include "uikit/OAKThemeManager.h"
#include "uikit/QZActionSheet.h"
#include "uikit/QZProgressButton.h"

namespace quizdeck::qt {
namespace {

using quizdeck::testing::pump;
using quizdeck::testing::saveScreenshot;
using quizdeck::testing::waitUntil;

// Mouse events straight to a widget. The pointer is at `at` on the screen
// (given relative to the top level window, which stays put while the list
// under the pointer moves).
void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
  // `at` is mapped from window coordinates to global ones and then into the target's own
  // coordinates, so when the list moves under a still pointer, the local position the target sees
  // changes with it.
  const QPoint global = target->window()->mapToGlobal(at);
  QMouseEvent event(type, QPointF(target->mapFromGlobal(global)), QPointF(global), Qt::LeftButton, buttons,
                    Qt::NoModifier);
  QApplication::sendEvent(target, &event);
}

// The user drags the list from `from` by `dy` pixels, in small steps, and lets go.
void dragList(QWidget* viewport, QPoint from, int dy) {
  // Twelve moves with integer steps: for dy = 50 they land at 4, 8, 12, … 50. The 5 ms pump
  // between moves lets timers and animations run as they would during a real drag.
  mouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
  const int steps = 12;
  for (int i = 1; i <= steps; ++i) {
    mouse(viewport, QEvent::MouseMove, from + QPoint(0, dy * i / steps), Qt::LeftButton);
    pump(5);
  }
  mouse(viewport, QEvent::MouseButtonRelease, from + QPoint(0, dy), Qt::NoButton);
}

// Every row is 64 px high, so 20 rows are 1280 px, which the scroll-to-end check uses. Row 0 gets
// subtitle day 10 and "未开始", the text the accessibility test expects.
std::vector<OAKTableRow> examRows(int n) {
  std::vector<OAKTableRow> rows;
  for (int i = 0; i < n; ++i) {
    OAKTableRow row;
    row.title = "第" + std::to_string(i + 1) + "场 安全知识考试";
    row.subtitle = "2026-12-" + std::to_string(10 + i % 20) + " 09:00";
    row.detail = i % 3 == 0 ? "未开始" : "已结束";
    row.height = 64;
    rows.push_back(row);
  }
  return rows;
}

class KitGuiTest : public ::testing::Test {
 protected:
  // Starts from the headless platform's ports and replaces the main loop, presenter and text
  // metrics with Qt ones, so kit models drive real widgets. TearDown uninstalls them so that each
  // test starts with a fresh platform.
  void SetUp() override {
    loop_ = std::make_shared<QtMainLoop>();
    presenter_ = std::make_shared<QtPresenter>();
    platform::Platform ports = headless_.ports();
    ports.mainLoop = loop_;
    ports.presenter = presenter_;
    ports.textMetrics = std::make_shared<QtTextMetrics>();
    platform::install(std::move(ports));
    OAKThemeManager::sharedInstence().useTheme("ThemeDefault", 0);
  }
  void TearDown() override { platform::uninstall(); }

  platform::headless::HeadlessPlatform headless_;
  std::shared_ptr<QtMainLoop> loop_;
  std::shared_ptr<QtPresenter> presenter_;
};

// An owner of a table in the way the list screens use one.
struct ListOwner {
  // Auto-loading is off, so a load happens only when a test scrolls past the end. Each action
  // records the table's page() at the moment it is called.
  explicit ListOwner(std::int32_t type) : table(std::make_shared<OAKPullRefreshTableView>(320, 480, type)) {
    table->setAutoLoading(false);
    table->setTintColor(Color::rgb(136, 136, 136));
    table->addTarget(alive, OAKPullRefreshTableView::RefreshAction{[this] { refreshes.push_back(table->page()); }});
    table->addTarget(alive, OAKPullRefreshTableView::LoadMoreAction{[this] { loads.push_back(table->page()); }});
    table->setRows(examRows(20));
  }
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  std::shared_ptr<OAKPullRefreshTableView> table;
  std::vector<std::int64_t> refreshes;
  std::vector<std::int64_t> loads;
};

TEST_F(KitGuiTest, ListPulledDownWithTheMouseRefreshes) {
  ListOwner owner(3);
  PullRefreshTableView view(owner.table);
  view.resize(320, 480);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QWidget* viewport = view.listView()->viewport();

  // A short pull springs back without a refresh.
  dragList(viewport, {160, 100}, 50);
  ASSERT_TRUE(waitUntil([&] { return owner.table->contentOffsetY() == 0; }, 2000));
  EXPECT_TRUE(owner.refreshes.empty());

  // Half-way through a long pull the spinner shows part of its spokes.
  mouse(viewport, QEvent::MouseButtonPress, {160, 100}, Qt::LeftButton);
  // Moves without a release: the offset passes −20 and the spinner shows between 1 and 11 of its
  // 12 spokes.
  for (int dy = 5; dy <= 45; dy += 5) mouse(viewport, QEvent::MouseMove, {160, 100 + dy}, Qt::LeftButton);
  const double offset = owner.table->contentOffsetY();
  EXPECT_LT(offset, -20);
  EXPECT_TRUE(view.refreshSpinner()->isVisible());
  EXPECT_GT(view.refreshSpinner()->visibleSpokes(), 0);
  EXPECT_LT(view.refreshSpinner()->visibleSpokes(), 12);
  saveScreenshot(view, "kit-table-pulling.png");
  for (int dy = 50; dy <= 120; dy += 10) mouse(viewport, QEvent::MouseMove, {160, 100 + dy}, Qt::LeftButton);
  EXPECT_TRUE(owner.refreshes.empty()) << "nothing refreshes while the button is down";
  // The release at y 220 ends a 120 px pull, and the refresh fires only now, recording page 0.
  mouse(viewport, QEvent::MouseButtonRelease, {160, 220}, Qt::NoButton);

  EXPECT_EQ(owner.refreshes, (std::vector<std::int64_t>{0}));
  EXPECT_TRUE(owner.table->isRefreshing());
  EXPECT_TRUE(view.listView()->selectionModel()->selectedIndexes().isEmpty()) << "a drag selects no row";
  // While refreshing, the table rests at offset −60, and the list widget is moved down the same 60
  // px to make room for the spinner.
  ASSERT_TRUE(waitUntil([&] { return owner.table->contentOffsetY() == -60; }, 2000));
  EXPECT_TRUE(view.refreshSpinner()->isRotating());
  EXPECT_EQ(view.listView()->y(), 60);
  saveScreenshot(view, "kit-table-refreshing.png");

  // New rows and finishLoading() end the refresh: the offset returns to 0 and the spinner hides.
  owner.table->setRows(examRows(12));
  owner.table->finishLoading();
  ASSERT_TRUE(waitUntil([&] { return owner.table->contentOffsetY() == 0; }, 2000));
  EXPECT_EQ(view.listView()->y(), 0);
  EXPECT_FALSE(view.refreshSpinner()->isVisible());
}

TEST_F(KitGuiTest, WheelTouchAndF5RefreshAndScrollingPastTheEndLoadsMore) {
  ListOwner owner(3);
  PullRefreshTableView view(owner.table);
  view.resize(320, 480);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  QWidget* viewport = view.listView()->viewport();

  // Wheel up at the top pulls; the pull ends when the wheel rests.
  for (int i = 0; i < 3; ++i) {
    // An angle delta of 120 on y is one wheel notch upward; three notches at the top of the list
    // pull it down.
    QWheelEvent wheel(QPointF(160, 100), QPointF(viewport->mapToGlobal(QPoint(160, 100))), QPoint(0, 0), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &wheel);
  }
  // The refresh comes only once the wheel rests, so the test waits instead of checking right away.
  ASSERT_TRUE(waitUntil([&] { return !owner.refreshes.empty(); }, 2000));
  owner.table->finishLoading();
  ASSERT_TRUE(waitUntil([&] { return owner.table->contentOffsetY() == 0; }, 2000));

  // A finger does the same.
  auto* screen = QTest::createTouchDevice();
  QTest::touchEvent(&view, screen).press(0, {160, 100});
  for (int dy = 10; dy <= 110; dy += 10) QTest::touchEvent(&view, screen).move(0, {160, 100 + dy});
  QTest::touchEvent(&view, screen).release(0, {160, 210});
  // Unlike the wheel, a touch release refreshes at once, so the count is checked without waiting.
  EXPECT_EQ(owner.refreshes.size(), 2u);
  owner.table->finishLoading();
  ASSERT_TRUE(waitUntil([&] { return owner.table->contentOffsetY() == 0; }, 2000));

  // F5 from the keyboard.
  view.listView()->setFocus();
  QTest::keyClick(view.listView(), Qt::Key_F5);
  // Each refresh callback saw page 0, and after the F5 refresh the table reports page 1.
  EXPECT_EQ(owner.refreshes, (std::vector<std::int64_t>{0, 0, 0}));
  EXPECT_EQ(owner.table->page(), 1);
  owner.table->finishLoading();
  ASSERT_TRUE(waitUntil([&] { return owner.table->contentOffsetY() == 0; }, 2000));

  // Scroll to the last row, then push on past it: the next page is asked for.
  view.listView()->verticalScrollBar()->setValue(view.listView()->verticalScrollBar()->maximum());
  // 20 rows × 64 px − 480 px of view = 800, the largest offset the list can scroll to.
  EXPECT_EQ(owner.table->contentOffsetY(), 20 * 64 - 480);
  // A 40 px push upward past the last row asks for the next page, and the load callback records
  // page 1.
  dragList(viewport, {160, 400}, -40);
  EXPECT_EQ(owner.loads, (std::vector<std::int64_t>{1}));
  pump(400);
  // After reachedEnd() the footer says there is nothing more, and a later push past the end loads
  // nothing.
  owner.table->reachedEnd();
  owner.table->finishLoading();
  pump(300);
  EXPECT_TRUE(view.reachedEndLabel()->isVisible());
  EXPECT_EQ(view.reachedEndLabel()->text(), "没有了");
  saveScreenshot(view, "kit-table-reached-end.png");
  dragList(viewport, {160, 400}, -60);
  EXPECT_EQ(owner.loads.size(), 1u) << "after the end nothing loads until the next refresh";
}

TEST_F(KitGuiTest, RowsAreListItemsWithTheirTextAndTheHintShows) {
  ListOwner owner(1);
  std::vector<std::size_t> chosen;
  owner.table->didSelectRow = [&](std::size_t row) { chosen.push_back(row); };
  PullRefreshTableView view(owner.table);
  view.resize(320, 480);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view.listView());
  ASSERT_NE(list, nullptr);
  ASSERT_GE(list->childCount(), 3);
  QAccessibleInterface* first = nullptr;
  for (int i = 0; i < list->childCount(); ++i) {
    QAccessibleInterface* child = list->child(i);
    if (child && child->role() == QAccessible::ListItem) {
      first = child;
      break;
    }
  }
  ASSERT_NE(first, nullptr);
  // The accessible name joins the row's title, subtitle and detail with full-width commas.
  EXPECT_EQ(first->text(QAccessible::Name), "第1场 安全知识考试，2026-12-10 09:00，未开始");

  const QRect second = view.listView()->visualRect(view.listView()->model()->index(1, 0));
  // Clicks the centre of row 1's rectangle; didSelectRow gets that row's index.
  QTest::mouseClick(view.listView()->viewport(), Qt::LeftButton, {}, second.center());
  EXPECT_EQ(chosen, (std::vector<std::size_t>{1}));

  owner.table->setRows({});
  owner.table->showHint("暂无考试");
  EXPECT_TRUE(view.hintLabel()->isVisible());
  EXPECT_EQ(view.hintLabel()->text(), "暂无考试");
  saveScreenshot(view, "kit-table-hint.png");
}

struct ButtonDelegate final : QZProgressButtonDelegate {
  void progressButtonClicked() override { ++clicks; }
  int clicks = 0;
};

TEST_F(KitGuiTest, ProgressButtonDrawsItsBarBehindItsTitleAndReportsClicks) {
  auto model = std::make_shared<QZProgressButton>();
  auto delegate = std::make_shared<ButtonDelegate>();
  model->setDelegate(delegate);
  ProgressButtonView view(model);
  view.resize(320, 48);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));

  model->setState(1);
  model->setProgress(0.4);
  EXPECT_EQ(view.accessibleName(), "正在下载试卷");
  EXPECT_EQ(view.accessibleDescription(), "下载进度 40%");
  // It keeps the keyboard while it downloads (a disabled button would send
  // the focus away), but a tap does nothing then.
  EXPECT_TRUE(view.isEnabled());
  view.setFocus();
  // State 1 with progress 0.4 keeps the button enabled, yet neither the click nor Space reaches
  // the delegate.
  QTest::mouseClick(&view, Qt::LeftButton);
  QTest::keyClick(&view, Qt::Key_Space);
  EXPECT_EQ(delegate->clicks, 0);
  const QImage shot = view.grab().toImage();
  // Left of 40 % the bar's colour, right of it the grey ground.
  EXPECT_EQ(shot.pixelColor(20, 40), QColor(26, 154, 174));
  EXPECT_EQ(shot.pixelColor(300, 40), QColor(154, 154, 154));
  saveScreenshot(view, "kit-progress-button-downloading.png");

  model->setState(2);
  EXPECT_TRUE(view.isEnabled());
  // The end of the download is said, and the button says it until it is
  // pressed.
  EXPECT_TRUE(view.hasFocus());
  EXPECT_EQ(view.accessibleDescription(), "下载完成");
  EXPECT_EQ(Accessibility::lastAnnouncement(&view), "下载完成。我要考试");
  EXPECT_EQ(Accessibility::announcementCount(&view), 1);
  // Setting the progress again after the finished state does not repeat the announcement.
  model->setProgress(1);
  EXPECT_EQ(Accessibility::announcementCount(&view), 1) << "said once";
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_Space);
  QTest::mouseClick(&view, Qt::LeftButton);
  // In state 2, Space and a click each reach the delegate once, for 2 in all.
  EXPECT_EQ(delegate->clicks, 2);
  saveScreenshot(view, "kit-progress-button-ready.png");
}

TEST_F(KitGuiTest, ClockTicksInPlaceAndAnnouncesTheLastThirtySeconds) {
  auto model = std::make_shared<QZClockView>(Rect{0, 0, 100, 23});
  model->setExamId("E1");
  QWidget bar;
  bar.setStyleSheet("background: rgb(26,154,174);");
  auto* layout = new QVBoxLayout(&bar);
  auto* clock = new ClockView(model, &bar);
  layout->addWidget(clock, 0, Qt::AlignCenter);
  bar.resize(320, 44);
  bar.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));

  model->setTimeInterval(903);
  QLabel* label = clock->timeLabel();
  EXPECT_EQ(label->text(), "15:04");
  EXPECT_EQ(clock->accessibleName(), "剩余时间 15分04秒");
  saveScreenshot(bar, "kit-clock-normal.png");
  // From "15:04", three ticks bring "15:01", so 4.5 s covers three seconds plus slack; the next
  // tick then has 1.5 s.
  ASSERT_TRUE(waitUntil([&] { return label->text() == "15:01"; }, 4500));
  EXPECT_EQ(clock->timeLabel(), label) << "the same label redrawn, not a new one";
  ASSERT_TRUE(waitUntil([&] { return label->text() == "15:00"; }, 1500));
  // At 15:00 the label takes the warning colour, and the same change is announced.
  EXPECT_TRUE(label->styleSheet().contains("rgba(244, 255, 60"));
  // Turning yellow is said too, for a candidate who cannot see it.
  EXPECT_EQ(Accessibility::lastAnnouncement(clock), "考试时间还剩15分钟");
  saveScreenshot(bar, "kit-clock-warning.png");

  QString heard;
  QObject::connect(clock, &ClockView::announced, [&](const QString& text) { heard = text; });
  // At 30.5 s left, the thirty-second announcement must arrive within 2.5 s, and it comes through
  // the announced signal as well as the window's notification.
  model->setTimeInterval(30.5);
  ASSERT_TRUE(waitUntil([&] { return !heard.isEmpty(); }, 2500));
  EXPECT_EQ(heard, "考试时间还剩30秒");
  // Said through the window's notification, the focus left where it is.
  EXPECT_EQ(Accessibility::lastAnnouncement(clock), "考试时间还剩30秒");
  model->invalidateTimer();
}

struct SheetDelegate final : QZActionSheetDelegate {
  void actionSheets(QZActionSheet&, std::int64_t index) override { chosen.push_back(index); }
  std::vector<std::int64_t> chosen;
};

TEST_F(KitGuiTest, ActionSheetSlidesUpOverADimmedWindowAndClosesOnATapOutside) {
  QWidget window;
  window.resize(320, 568);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(240, 240, 240));
  window.setPalette(palette);
  window.setAutoFillBackground(true);
  auto* text = new QLabel("答题卡：1  2  3  4  5", &window);
  text->setGeometry(20, 20, 280, 30);
  // With the window as the presenter's host, the sheet opens as a panel over it, and openPanels()
  // lists it.
  presenter_->setHost(&window);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  auto delegate = std::make_shared<SheetDelegate>();
  auto sheet = std::make_shared<QZActionSheet>("您还有3题未答，答案提交后不能修改，确定提交?", delegate, "提交答案",
                                               std::vector<std::string>{"继续答题"});
  sheet->show();
  ASSERT_EQ(presenter_->openPanels().size(), 1);
  ActionSheetView* view = presenter_->openPanels().front();
  ASSERT_TRUE(waitUntil([&] { return view->sliding()->y() == 0; }, 2000));
  const auto layout = sheet->layout(320, 568);
  // The card runs from y 568 − 80 − 50 − 40.5 = 397.5 with a height of 91; toAlignedRect widens it
  // to whole pixels, 397 to 489. The bottom button ends at 548, 20 px above the window's bottom.
  EXPECT_EQ(view->card()->geometry(), QRectF(10, 568 - 80 - 50 - 40.5, 300, 91).toAlignedRect());
  EXPECT_EQ(view->buttons().back()->geometry(), QRect(10, 498, 300, 50));
  EXPECT_EQ(view->buttons()[0]->accessibleName(), "继续答题");
  EXPECT_EQ(view->buttons()[1]->accessibleName(), "提交答案");
  // Focus starts on "继续答题", the button that does not submit.
  EXPECT_EQ(QApplication::focusWidget(), view->buttons()[0]);
  (void)layout;
  saveScreenshot(window, "kit-action-sheet.png");
  // The window behind is dimmed: its light grey shows darker above the panel.
  EXPECT_LT(window.grab().toImage().pixelColor(160, 200).lightness(), 170);

  // Tab reaches the bottom button; Space presses it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), view->buttons()[1]);
  QTest::keyClick(view->buttons()[1], Qt::Key_Space);
  // Space on "提交答案" chooses index 1 and closes the sheet at once.
  EXPECT_EQ(delegate->chosen, (std::vector<std::int64_t>{1}));
  EXPECT_FALSE(sheet->isShown());
  // The QPointer turns null once the panel widget is deleted, so the wait confirms the panel is
  // destroyed and not just hidden.
  QPointer<ActionSheetView> closing = view;
  ASSERT_TRUE(waitUntil([&] { return closing.isNull(); }, 2000));

  // Shown again, a tap on the dimmed window above the panel closes it unchosen.
  sheet->show();
  view = presenter_->openPanels().front();
  ASSERT_TRUE(waitUntil([&] { return view->sliding()->y() == 0; }, 2000));
  // A tap at y 100 falls on the dimmed area above the card; it closes the sheet and adds nothing
  // to chosen.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(160, 100));
  EXPECT_FALSE(sheet->isShown());
  EXPECT_EQ(delegate->chosen.size(), 1u);
}

TEST_F(KitGuiTest, RunningLabelScrollsItsDoubledText) {
  auto model = std::make_shared<RunningLabel>(30);
  RunningLabelView view(model);
  view.resize(320, 30);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
  // The accessible name holds the text once, while the widget scrolls a doubled copy of it.
  model->setText("考试须知：请在规定时间内完成答题，交卷后不能修改。");
  EXPECT_EQ(view.label()->accessibleName(), "考试须知：请在规定时间内完成答题，交卷后不能修改。");
  pump(600);
  // After 600 ms the text must have moved more than 10 px.
  EXPECT_GT(view.shownOffset(), 10);
  saveScreenshot(view, "kit-running-label.png");
}

}  // namespace
}  // namespace quizdeck::qt

int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
