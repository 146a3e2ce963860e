// The results list: paging ten at a time until a short page, the hints, the
// reload after a submission, and the rows' wording and colours per state.

#include "ListTestSupport.h"
#include "screens/QZResultViewController.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKWindow.h"
#include "exam/QZExamNotifications.h"
#include "platform/Events.h"

namespace quizdeck {
namespace {

using testing::hintOf;
using testing::networkError;

// Builds `count` results numbered from `first`, all with status 2. For example, page(10, 3) gives
// E10, E11 and E12, and a count of 0 gives an empty page.
std::vector<QZResult> page(int first, int count) {
  std::vector<QZResult> results;
  for (int i = first; i < first + count; ++i) {
    QZResult r;
    r.examid = "E" + std::to_string(i);
    r.examname = "考试" + std::to_string(i);
    r.resultStatus = 2;
    results.push_back(r);
  }
  return results;
}

// The screen sits in a navigation controller as the window's root, and each page request takes the
// next entry of scripted.resultReplies.
class ResultListTest : public testing::ListScreenTest {
 protected:
  void SetUp() override {
    ListScreenTest::SetUp();
    screen = std::make_shared<QZResultViewController>(scripted.services());
    window.setRootViewController(std::make_shared<OAKNavigationController>(screen));
  }
  void TearDown() override {
    // Detaches the screen from the window before the fixture drops its own pointer to it.
    window.setRootViewController(nullptr);
    screen.reset();
    ListScreenTest::TearDown();
  }
  void show() {
    window.makeKeyAndVisible();
    // Runs the loop until idle so the first page's reply is already applied when the test checks
    // the rows.
    loop().runUntilIdle();
  }
  // The user scrolls one point past the last row.
  void scrollToBottom() {
    auto& table = screen->resultTable();
    // Moving to 0 first makes every call a new scroll, even when the target offset equals the
    // previous one.
    table.setContentOffsetY(0);  // at rest at the top first
    // Scrolls one point past the bottom. With content 800 and table 600 the offset is 201. With
    // content 300 the max gives 600, so the offset is 1.
    table.setContentOffsetY(std::max(table.contentHeight(), table.height()) - table.height() + 1);
    loop().runUntilIdle();
  }
  std::shared_ptr<QZResultViewController> screen;
  OAKWindow window;
};

TEST_F(ResultListTest, PagesTenTenThreeThenStops) {
  // Two full pages and then a short one: a page under ten rows marks the end.
  scripted.resultReplies = {page(0, 10), page(10, 10), page(20, 3)};
  show();
  EXPECT_EQ(screen->rows().size(), 10u);
  EXPECT_FALSE(screen->resultTable().loadMoreControl()->isReachedEnd);
  scrollToBottom();
  // The second scroll loads the short page, which sets isReachedEnd.
  scrollToBottom();
  EXPECT_EQ(screen->rows().size(), 23u);
  EXPECT_TRUE(screen->resultTable().loadMoreControl()->isReachedEnd);
  // Twenty rows from the full pages, plus index 2 of the third page.
  EXPECT_EQ(screen->results().back().examid, "E22");
  EXPECT_EQ(hintOf(screen->resultTable()), std::nullopt);
  // The service is asked for pages 0, 1, 2 (sent as 1, 2, 3); the end stops
  // further loads.
  scrollToBottom();
  EXPECT_EQ(scripted.resultPages, (std::vector<int>{0, 1, 2}));
}

// The page after a full one comes back empty: the end is reached and the ten rows stay.
TEST_F(ResultListTest, AFullPageFollowedByAnEmptyOneEndsWithoutClearing) {
  scripted.resultReplies = {page(0, 10), page(10, 0)};
  show();
  scrollToBottom();
  EXPECT_EQ(screen->rows().size(), 10u);
  EXPECT_TRUE(screen->resultTable().loadMoreControl()->isReachedEnd);
  EXPECT_EQ(hintOf(screen->resultTable()), std::nullopt);
}

// Nothing is scripted here. The empty list shows the no-results hint and is marked as ended.
TEST_F(ResultListTest, NoResultsSaysSo) {
  show();
  EXPECT_TRUE(screen->rows().empty());
  EXPECT_EQ(hintOf(screen->resultTable()), std::optional<std::string>("暂无成绩数据"));
  EXPECT_TRUE(screen->resultTable().loadMoreControl()->isReachedEnd);
}

TEST_F(ResultListTest, AFailedPageKeepsTheRowsAndIsNotRetried) {
  scripted.resultReplies = {page(0, 10), networkError()};
  show();
  scrollToBottom();
  // The first page plus the failed one: the failure did not trigger a second request within the
  // same idle run.
  EXPECT_EQ(scripted.resultPages.size(), 2u);
  EXPECT_EQ(screen->rows().size(), 10u);
  EXPECT_EQ(hintOf(screen->resultTable()), std::optional<std::string>("网络异常"));
  // Pulling down starts again from the first page and replaces the rows.
  scripted.resultReplies = {page(100, 4)};
  screen->refreshTable();
  loop().runUntilIdle();
  // Page 0 again, so the refresh restarted instead of continuing after the failure.
  EXPECT_EQ(scripted.resultPages.back(), 0);
  EXPECT_EQ(screen->rows().size(), 4u);
  EXPECT_EQ(hintOf(screen->resultTable()), std::nullopt);
}

TEST_F(ResultListTest, ASubmissionReloadsFromTheFirstPage) {
  // The third reply answers the reload that the submission starts, not a further load-more.
  scripted.resultReplies = {page(0, 10), page(10, 10), page(50, 2)};
  show();
  scrollToBottom();
  events::post(*platform().notifications, events::ExamSubmitted{});
  loop().runUntilIdle();
  // After the reload the list holds only the two rows of the new page 0.
  EXPECT_EQ(scripted.resultPages, (std::vector<int>{0, 1, 0}));
  EXPECT_EQ(screen->rows().size(), 2u);
}

TEST_F(ResultListTest, ALatePageDoesNotMixIntoAFreshList) {
  scripted.resultReplies = {page(0, 10), page(10, 10), page(70, 10)};
  show();
  // Load-more is on its way when a submission reloads the list.
  auto& table = screen->resultTable();
  table.setContentOffsetY(0);
  // No idle run here, so the load-more request is still unanswered when the submission arrives.
  table.setContentOffsetY(table.contentHeight() - table.height() + 1);
  events::post(*platform().notifications, events::ExamSubmitted{});
  loop().runUntilIdle();
  ASSERT_EQ(screen->rows().size(), 10u);
  // The late load-more reply (E10..E19) is dropped, and only the reload's page (E70..) remains.
  EXPECT_EQ(screen->results().front().examid, "E70");
}

// Each case fixes the status and shield flag and checks the row's score text, date and colours.
// Statuses 0, 3, 4 and 9 show grey text and a red marker. Status 1 shows the objective score in
// the bar colour. Status 2 shows both scores in dark text. Shielding shows the submitted text in
// dark, and for status 4 it keeps the red marker and the placeholder date.
TEST_F(ResultListTest, RowsTellTheStateInWordsAndColours) {
  const Color bar = *OAKThemeManager::colorForNaviBarBarTint();
  const Color red = Color::rgb(255, 45, 81);
  const Color grey = Color::white(2.0 / 3.0);
  const Color dark = Color::white(0);
  const struct {
    std::uint64_t status;
    bool shield;
    const char* score;
    Color scoreColor;
    const char* date;
    Color marker;
  } cases[] = {
      {0, false, "未参考", grey, "--- --", red},
      {1, false, "客观45.0", bar, "26/12/13 09:00", bar},
      {2, false, "客观45.0 / 总分80.0", dark, "26/12/13 09:00", bar},
      {2, true, "已交卷", dark, "26/12/13 09:00", bar},
      {3, false, "未交卷", grey, "--- --", red},
      {4, false, "--- --", grey, "--- --", red},
      {4, true, "已交卷", dark, "--- --", red},
      {9, false, "", grey, "--- --", red},
  };
  for (const auto& c : cases) {
    QZResult result = QZResult::fromJson({{"exam_name", "上半年业务知识考试"},
                                          {"submit_time", 1'797'123'600'000LL},
                                          {"objscore", 45},
                                          {"totalscore", 80},
                                          {"status", c.status}});
    // Set after fromJson, so the flag overrides anything the JSON would give.
    result.shieldResult = c.shield;
    const QZResultCell row(result);
    SCOPED_TRACE(::testing::Message() << "status " << c.status << (c.shield ? " shielded" : ""));
    EXPECT_EQ(row.nameText, "上半年业务知识考试");
    EXPECT_EQ(row.scoreText, c.score);
    EXPECT_EQ(row.scoreTextColor, c.scoreColor);
    EXPECT_EQ(row.dateText, c.date);
    EXPECT_EQ(row.markerColor, c.marker);
  }
  // Absent scores read as empty.
  QZResult bare;
  bare.resultStatus = 2;
  EXPECT_EQ(QZResultCell(bare).scoreText, "客观 / 总分");
}

}  // namespace
}  // namespace quizdeck
