/*
 * Tests the pull-to-refresh table: a type number picks which controls exist, content offsets drive
 * the pull and load-more state, and owner actions are called with the current page. Owner records
 * the page the table reports at each refresh or load, and pullTo replays a drag in small steps
 * before release. A refresh tells the owner page 0 and leaves the page at 1; each load-more tells
 * the owner the current page and then adds one. Actions are tied to an `alive` token; once it is
 * released they are skipped and the page stays put.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "uikit/OAKPullRefreshTableView.h"

namespace quizdeck {
namespace {

// Rows default to 44 points, so n rows give n × 44 points of content, e.g. 20 rows make 880.
OAKTableRow row(std::string title, double height = 44) {
  OAKTableRow r;
  r.title = std::move(title);
  r.height = height;
  return r;
}

// An owner that records the page the table showed it on each call, and the
// table it owns, settled at rest with offset 0 (as the shell reports it).
struct Owner {
  explicit Owner(std::int32_t type, double height = 400) : table(320, height, type) {
    // Turned off before the first settled offset; otherwise setContentOffsetY(0) would start an
    // automatic refresh, as AutoRefreshPullsOnceTheTableSettles shows.
    table.setAutoLoading(false);
    // Each action reads table.page() while it runs, which shows the page the table exposes during
    // the call.
    table.addTarget(alive, OAKPullRefreshTableView::RefreshAction{[this] { refreshPages.push_back(table.page()); }});
    table.addTarget(alive, OAKPullRefreshTableView::LoadMoreAction{[this] { loadPages.push_back(table.page()); }});
    // The first offset report marks the table as settled at rest, and the load-more control
    // records it as its origin.
    table.setContentOffsetY(0);
  }
  void rows(int n) { table.setRows(std::vector<OAKTableRow>(static_cast<std::size_t>(n), row("r"))); }
  // The user drags the list to `offset` and lets go there.
  void pullTo(double offset) {
    table.beginDragging();
    // Steps from -1 toward the target by 7 points, like a real drag; e.g. pullTo(-20) reports -1,
    // -8, -15, then -20.
    for (double y = -1; y > offset; y -= 7) table.setContentOffsetY(y);
    table.setContentOffsetY(offset);
    table.endDragging();
  }

  // The token the actions are registered with; resetting it turns every action into a no-op.
  std::shared_ptr<int> alive = std::make_shared<int>(0);
  OAKPullRefreshTableView table;
  std::vector<std::int64_t> refreshPages;
  std::vector<std::int64_t> loadPages;
};

TEST(PullRefreshTable, TypeDecidesWhichControlsExist) {
  struct Case {
    std::int32_t type;
    bool refresh;
    bool loadMore;
    bool top;
  };
  // Only types 1 to 4 create controls; 4 is the only one whose load-more control sits at the top
  // with scrollToBottom set, and 7 creates none.
  for (const Case& c : std::vector<Case>{{0, false, false, false}, {1, true, false, false}, {2, false, true, false},
                                          {3, true, true, false}, {4, false, true, true}, {7, false, false, false}}) {
    OAKPullRefreshTableView table(320, 400, c.type);
    SCOPED_TRACE(c.type);
    EXPECT_EQ(table.refreshControl() != nullptr, c.refresh);
    EXPECT_EQ(table.loadMoreControl() != nullptr, c.loadMore);
    if (table.loadMoreControl()) {
      EXPECT_EQ(table.loadMoreControl()->isTop, c.top);
    }
    EXPECT_EQ(table.scrollToBottom(), c.top);
    EXPECT_EQ(table.page(), 0);
    EXPECT_FALSE(table.isRefreshing());
  }
}

TEST(PullRefreshTable, PullReleasedPastThresholdRefreshes) {
  struct Case {
    double releasedAt;
    bool refreshes;
    std::int32_t stateAtRelease;
  };
  // 16.875 points of slack, then the control's 60 points.
  for (const Case& c : std::vector<Case>{{-10, false, 0},
                                         {-16.875, false, 0},
                                         {-17, false, 1},
                                         {-50, false, 1},
                                         {-76.8, false, 1},
                                         {-76.875, true, 3},
                                         {-120, true, 3}}) {
    SCOPED_TRACE(c.releasedAt);
    Owner owner(1);
    owner.rows(3);
    owner.pullTo(c.releasedAt);
    EXPECT_EQ(owner.table.refreshControl()->state, c.stateAtRelease);
    EXPECT_EQ(owner.refreshPages.size(), c.refreshes ? 1u : 0u);
    EXPECT_EQ(owner.table.isRefreshing(), c.refreshes);
    EXPECT_EQ(owner.table.contentInsetTop(), c.refreshes ? 60 : 0);
  }
}

TEST(PullRefreshTable, NothingRefreshesWhileTheFingerIsDown) {
  Owner owner(1);
  owner.table.beginDragging();
  owner.table.setContentOffsetY(-100);
  EXPECT_EQ(owner.table.refreshControl()->state, OAKRefreshControl::pulledEnough);
  EXPECT_DOUBLE_EQ(owner.table.refreshControl()->progress(), 1.0);
  EXPECT_TRUE(owner.refreshPages.empty());
  owner.table.setContentOffsetY(-46.875);
  // Progress is (pull − slack) / 60: (46.875 − 16.875) / 60 = 0.5. At -100 it is capped at 1.0.
  EXPECT_DOUBLE_EQ(owner.table.refreshControl()->progress(), 0.5);
  EXPECT_EQ(owner.table.refreshControl()->state, OAKRefreshControl::pulling);
}

TEST(PullRefreshTable, PullPushedBackBeforeLettingGoDoesNotRefresh) {
  Owner owner(1);
  owner.table.beginDragging();
  owner.table.setContentOffsetY(-100);
  owner.table.setContentOffsetY(5);
  // The decision is taken at release: here the finger lets go at +5, so the earlier -100 does not
  // count and the control returns to idle.
  owner.table.endDragging();
  owner.table.setContentOffsetY(0);
  EXPECT_TRUE(owner.refreshPages.empty());
  EXPECT_EQ(owner.table.refreshControl()->state, OAKRefreshControl::idle);
}

TEST(PullRefreshTable, RefreshingIgnoresFurtherPullsAndFinishPutsTheInsetBack) {
  Owner owner(3);
  owner.pullTo(-90);
  ASSERT_EQ(owner.refreshPages, (std::vector<std::int64_t>{0}));
  EXPECT_EQ(owner.table.page(), 1);
  // While a refresh is running, even a pull far past the threshold calls nothing.
  owner.pullTo(-150);
  EXPECT_EQ(owner.refreshPages.size(), 1u);
  owner.table.finishLoading();
  EXPECT_FALSE(owner.table.isRefreshing());
  EXPECT_EQ(owner.table.refreshControl()->state, OAKRefreshControl::idle);
  EXPECT_EQ(owner.table.contentInsetTop(), 0);
  owner.pullTo(-90);
  // A refresh resets the page to 0 before calling the owner, so a second refresh shows 0 again.
  EXPECT_EQ(owner.refreshPages, (std::vector<std::int64_t>{0, 0}));
}

TEST(PullRefreshTable, SettlingBackAfterAQuickReplyDoesNotRefreshAgain) {
  Owner owner(1);
  owner.pullTo(-120);
  ASSERT_EQ(owner.refreshPages.size(), 1u);
  // The reply comes while the table is still settling from -120 to -60.
  owner.table.setContentOffsetY(-110);
  owner.table.finishLoading();
  for (double y = -100; y <= 0; y += 10) owner.table.setContentOffsetY(y);
  EXPECT_EQ(owner.refreshPages.size(), 1u);
  EXPECT_FALSE(owner.table.isRefreshing());
}

TEST(PullRefreshTable, PullHeldFarThenEasedBackBeforeLettingGoDoesNotRefresh) {
  Owner owner(1);
  owner.table.beginDragging();
  owner.table.setContentOffsetY(-100);
  owner.table.setContentOffsetY(-40);
  owner.table.endDragging();
  // After release, offsets from the settling table are ignored; only the offset at release counts,
  // and -40 is short of the threshold.
  owner.table.setContentOffsetY(-100);  // an overshoot of the settling table
  EXPECT_TRUE(owner.refreshPages.empty());
}

TEST(PullRefreshTable, RefreshFromCodeCallsOwnerWithPageZeroAndLeavesPageOne) {
  Owner owner(3);
  owner.table.showHint("暂无数据");
  owner.table.refresh();
  EXPECT_EQ(owner.refreshPages, (std::vector<std::int64_t>{0}));
  EXPECT_EQ(owner.table.page(), 1);
  EXPECT_TRUE(owner.table.isRefreshing());
  // Refreshing also hides a hint that was showing.
  EXPECT_TRUE(owner.table.hintHidden());
  // No pull animation: the inset and the spinner stay put.
  EXPECT_EQ(owner.table.contentInsetTop(), 0);
  EXPECT_EQ(owner.table.refreshControl()->state, OAKRefreshControl::idle);
}

TEST(PullRefreshTable, RefreshFromCodeBeforeTheTableSettledKeepsASaneInset) {
  OAKPullRefreshTableView table(320, 400, 1);
  auto alive = std::make_shared<int>(0);
  table.addTarget(alive, OAKPullRefreshTableView::RefreshAction{[] {}});
  table.refresh();
  table.finishLoading();
  // refresh() came before any offset report settled the table, and finishing still leaves the top
  // inset at 0.
  EXPECT_EQ(table.contentInsetTop(), 0);
  EXPECT_FALSE(table.isRefreshing());
}

TEST(PullRefreshTable, AutoRefreshPullsOnceTheTableSettles) {
  OAKPullRefreshTableView table(320, 400, 3);
  auto alive = std::make_shared<int>(0);
  int refreshes = 0;
  table.addTarget(alive, OAKPullRefreshTableView::RefreshAction{[&] { ++refreshes; }});
  table.setAutoLoading(true);
  // With auto-loading on, the first settled offset starts a refresh that pulls the table open by
  // the control's 60 points.
  table.setContentOffsetY(0);
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(table.contentInsetTop(), 60);
  // The load-more control took the settled offset, not the automatic pull.
  EXPECT_EQ(table.loadMoreControl()->orignOffsetY, 0);
}

TEST(PullRefreshTable, ScrollingPastTheBottomLoadsTheNextPage) {
  Owner owner(3, 400);
  owner.rows(20);  // 880 points of rows
  owner.table.refresh();
  owner.table.finishLoading();
  // 880 points of rows minus a 400-point table gives a maximum offset of 480. Load-more needs an
  // offset strictly beyond it, so 481 triggers it.
  owner.table.setContentOffsetY(480);  // the last row's bottom on the table's bottom edge
  EXPECT_TRUE(owner.loadPages.empty());
  owner.table.setContentOffsetY(481);
  EXPECT_EQ(owner.loadPages, (std::vector<std::int64_t>{1}));
  EXPECT_EQ(owner.table.page(), 2);
  // The control is kept in view below the rows with a 60-point bottom inset while it animates.
  EXPECT_EQ(owner.table.contentInsetBottom(), 60);
  EXPECT_TRUE(owner.table.loadMoreControl()->isAnimating());
  // While loading, scrolling triggers nothing.
  owner.table.setContentOffsetY(530);
  EXPECT_EQ(owner.loadPages.size(), 1u);
  // A failed load still moved the page; once finished, the next scroll retries.
  owner.table.finishLoading();
  owner.table.setContentOffsetY(520);
  // The page advanced even though the load failed, so the retry asks for page 2 and leaves page 3.
  EXPECT_EQ(owner.loadPages, (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(owner.table.page(), 3);
}

TEST(PullRefreshTable, ShortContentLoadsAsSoonAsItMovesUp) {
  Owner owner(2, 400);
  owner.rows(2);
  owner.table.setContentOffsetY(0.5);
  EXPECT_EQ(owner.loadPages.size(), 1u);
  // The two rows cover only 88 points, so the control sits at the table's 400-point bottom edge,
  // and any upward movement loads.
  EXPECT_EQ(owner.table.loadMoreControl()->frameY(), 400);
}

TEST(PullRefreshTable, ReachedEndStopsLoadingUntilTheNextRefresh) {
  Owner owner(3, 400);
  owner.rows(5);
  // After reachedEnd, load-more stays off through scrolling and finishLoading; only a refresh
  // turns it back on and hides the end label.
  owner.table.reachedEnd();
  EXPECT_FALSE(owner.table.loadMoreControl()->reachedEndLabelHidden());
  // With no text set, the label shows the table's default.
  EXPECT_EQ(owner.table.loadMoreControl()->reachedEndLabelText(), "没有了");
  for (double y : {10.0, 100.0, 300.0}) owner.table.setContentOffsetY(y);
  EXPECT_TRUE(owner.loadPages.empty());
  // finishLoading keeps the end.
  owner.table.finishLoading();
  owner.table.setContentOffsetY(50);
  EXPECT_TRUE(owner.loadPages.empty());

  owner.table.setContentOffsetY(0);
  owner.table.refresh();
  EXPECT_TRUE(owner.table.loadMoreControl()->reachedEndLabelHidden());
  owner.table.finishLoading();
  owner.table.setContentOffsetY(10);
  EXPECT_EQ(owner.loadPages.size(), 1u);
}

TEST(PullRefreshTable, ReachedEndTextReplacesTheDefault) {
  Owner owner(2);
  owner.table.setReachedEndText("已全部加载");
  owner.table.reachedEnd();
  EXPECT_EQ(owner.table.loadMoreControl()->reachedEndLabelText(), "已全部加载");
}

TEST(PullRefreshTable, TypeOneNeverLoadsMore) {
  Owner owner(1, 400);
  owner.rows(3);
  for (double y : {1.0, 200.0, 2000.0}) owner.table.setContentOffsetY(y);
  // Type 1 has no load-more control, so scrolling never loads, yet loadMore() from code still
  // calls the owner. The bottom inset stays 0.
  owner.table.loadMore();  // from code it still reaches the owner
  EXPECT_EQ(owner.loadPages.size(), 1u);
  EXPECT_EQ(owner.table.contentInsetBottom(), 0);
}

TEST(PullRefreshTable, TopModeLoadsWhenPulledAboveItsRest) {
  Owner owner(4, 400);
  owner.rows(20);
  owner.table.setContentOffsetY(100);
  EXPECT_TRUE(owner.loadPages.empty());
  // In top mode, pulling above the resting offset of 0 loads instead of refreshing, and the
  // control sits 60 points above the rows.
  owner.table.setContentOffsetY(-1);
  EXPECT_EQ(owner.loadPages.size(), 1u);
  EXPECT_EQ(owner.table.contentInsetTop(), 60);
  EXPECT_EQ(owner.table.loadMoreControl()->frameY(), -60);
}

TEST(PullRefreshTable, ActionsOfAGoneOwnerAreNotCalledAndPagesStay) {
  Owner owner(3);
  owner.alive.reset();
  owner.table.refresh();
  owner.table.loadMore();
  EXPECT_TRUE(owner.refreshPages.empty());
  EXPECT_TRUE(owner.loadPages.empty());
  // With the owner gone, neither a refresh nor a load-more moves the page.
  EXPECT_EQ(owner.table.page(), 0);
}

TEST(PullRefreshTable, ContentSizeMovesTheLoadMoreControlUnderTheRows) {
  Owner owner(2, 400);
  owner.rows(20);
  EXPECT_EQ(owner.table.loadMoreControl()->frameY(), 880);
  EXPECT_EQ(owner.table.maxContentOffsetY(), 480);
  // Appending a 100-point row moves the control from 880 to 980 straight away.
  owner.table.appendRows({row("x", 100)});
  EXPECT_EQ(owner.table.loadMoreControl()->frameY(), 980);
}

TEST(PullRefreshTable, TintAndHintAndRowsForTheShell) {
  Owner owner(3);
  const Color tint = Color::rgb(1, 2, 3);
  owner.table.setTintColor(tint);
  EXPECT_EQ(owner.table.refreshControl()->tintColor, tint);
  EXPECT_EQ(owner.table.loadMoreControl()->tintColor, tint);
  owner.table.showHint("网络连接不可用，请稍后重试");
  EXPECT_FALSE(owner.table.hintHidden());
  EXPECT_EQ(owner.table.hintText(), "网络连接不可用，请稍后重试");
  owner.table.loadMore();
  // Starting a load-more hides the hint, like a refresh does.
  EXPECT_TRUE(owner.table.hintHidden());

  std::vector<std::size_t> chosen;
  owner.table.didSelectRow = [&](std::size_t row) { chosen.push_back(row); };
  OAKTableRow exam = row("期中考试");
  exam.subtitle = "2026-12-01";
  exam.detail = "未开始";
  owner.table.setRows({exam});
  owner.table.selectRow(0);
  // Index 1 is past the single row, so it is not passed on.
  owner.table.selectRow(1);
  EXPECT_EQ(chosen, (std::vector<std::size_t>{0}));
  // The accessible text joins title, subtitle and detail with a full-width comma.
  EXPECT_EQ(owner.table.rows()[0].accessibleText(), "期中考试，2026-12-01，未开始");
}

}  // namespace
}  // namespace quizdeck
