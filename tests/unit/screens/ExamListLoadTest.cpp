// The exam list's loading: three attempts per refresh, the hints, what makes
// it reload, and the rows it shows.

#include "ListTestSupport.h"
#include "screens/QZExamViewController.h"
#include "screens/QZResultCell.h"
#include "store/QZDatabase.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKWindow.h"
#include "core/QZNotifications.h"
#include "exam/QZExamNotifications.h"
#include "platform/Events.h"

namespace quizdeck {
namespace {

using testing::hintOf;
using testing::networkError;

QZExam exam(const std::string& id, std::uint64_t status = 0, std::string name = "安全生产知识测验") {
  QZExam e;
  e.examid = id;
  e.paperid = "P" + id;
  e.examname = std::move(name);
  e.examStatus = status;
  e.effecttime = "90";
  return e;
}

class ExamListLoadTest : public testing::ListScreenTest {
 protected:
  void SetUp() override {
    ListScreenTest::SetUp();
    list = std::make_shared<QZExamViewController>(scripted.services());
    navigation = std::make_shared<OAKNavigationController>(list);
    window.setRootViewController(navigation);
  }
  void TearDown() override {
    window.setRootViewController(nullptr);
    navigation.reset();
    list.reset();
    ListScreenTest::TearDown();
  }
  void show() {
    window.makeKeyAndVisible();
    loop().runUntilIdle();
  }
  std::vector<std::string> shownIds() const {
    std::vector<std::string> ids;
    for (const auto& e : list->exams()) ids.push_back(e.examid.value_or("?"));
    return ids;
  }

  std::shared_ptr<QZExamViewController> list;
  std::shared_ptr<OAKNavigationController> navigation;
  OAKWindow window;
};

TEST_F(ExamListLoadTest, LoadsOnlyOnceVisibleAndOnlyWhileEmpty) {
  scripted.examList = {exam("E1"), exam("E2")};
  loop().runUntilIdle();
  EXPECT_TRUE(scripted.examPages.empty());  // made, not shown: no request
  show();
  EXPECT_EQ(scripted.examPages, std::vector<int>{0});
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"E1", "E2"}));
  EXPECT_FALSE(list->examTable().isRefreshing());
  EXPECT_EQ(list->rightBarButtonItem()->imageName, "Scan code");

  // Back to the list with rows: no reload.
  navigation->pushViewController(std::make_shared<OAKTemplateViewController>());
  navigation->popViewController();
  loop().runUntilIdle();
  EXPECT_EQ(scripted.examPages.size(), 1u);
}

TEST_F(ExamListLoadTest, ARefreshMakesUpToThreeAttemptsAndKeepsTheRowsShown) {
  scripted.examList = {exam("E1")};
  show();
  ASSERT_EQ(shownIds(), std::vector<std::string>{"E1"});

  scripted.examReplies = {networkError(), networkError(), networkError(), networkError()};
  list->refreshTable();
  loop().runUntilIdle();
  EXPECT_EQ(scripted.examPages.size(), 4u);  // first load + three attempts
  EXPECT_EQ(hintOf(list->examTable()), std::optional<std::string>("网络异常"));
  EXPECT_EQ(shownIds(), std::vector<std::string>{"E1"});
  EXPECT_FALSE(list->examTable().isRefreshing());
  EXPECT_EQ(list->failureCount(), 3);

  // The count is reset only by a success: one more failing refresh gives up
  // after its first attempt.
  list->refreshTable();
  loop().runUntilIdle();
  EXPECT_EQ(scripted.examPages.size(), 5u);
  EXPECT_EQ(hintOf(list->examTable()), std::optional<std::string>("网络异常"));

  // A later success replaces the rows and clears the count.
  scripted.examList = {exam("E2"), exam("E3")};
  list->refreshTable();
  loop().runUntilIdle();
  EXPECT_EQ(scripted.examPages.size(), 6u);
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"E2", "E3"}));
  EXPECT_EQ(list->failureCount(), 0);
  EXPECT_EQ(hintOf(list->examTable()), std::nullopt);
}

TEST_F(ExamListLoadTest, TwoFailuresThenSuccessNeverShowsTheHint) {
  scripted.examReplies = {networkError(), networkError()};
  scripted.examList = {exam("E1")};
  show();
  EXPECT_EQ(scripted.examPages.size(), 3u);
  EXPECT_EQ(shownIds(), std::vector<std::string>{"E1"});
  EXPECT_EQ(hintOf(list->examTable()), std::nullopt);
}

TEST_F(ExamListLoadTest, AnEmptyListSaysSo) {
  show();
  EXPECT_TRUE(list->rows().empty());
  EXPECT_EQ(hintOf(list->examTable()), std::optional<std::string>("您没有待参加的考试"));
}

TEST_F(ExamListLoadTest, SubmissionAndSignUpNotificationsReloadUntilTheListIsGone) {
  scripted.examList = {exam("E1")};
  show();
  auto& center = *platform().notifications;
  events::post(center, events::ExamSubmitted{});
  loop().runUntilIdle();
  events::post(center, events::SignupSucceeded{});
  loop().runUntilIdle();
  EXPECT_EQ(scripted.examPages.size(), 3u);
  EXPECT_EQ(shownIds(), std::vector<std::string>{"E1"});

  window.setRootViewController(nullptr);
  navigation.reset();
  list.reset();
  loop().runUntilIdle();
  EXPECT_EQ(events::observerCount<events::ExamSubmitted>(center), 0u);
  EXPECT_EQ(events::observerCount<events::SignupSucceeded>(center), 0u);
}

TEST_F(ExamListLoadTest, OverlappingRefreshesListEachExamOnce) {
  scripted.examList = {exam("E1"), exam("E2")};
  show();
  // A pull-down and a notification before either reply came back.
  list->refreshTable();
  events::post(*platform().notifications, events::SignupSucceeded{});
  loop().runUntilIdle();
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"E1", "E2"}));
  EXPECT_EQ(list->rows().size(), 2u);
}

TEST_F(ExamListLoadTest, AReplyForAListThatIsGoneChangesNothing) {
  scripted.examList = {exam("E1")};
  window.makeKeyAndVisible();  // the request is on its way
  window.setRootViewController(nullptr);
  navigation.reset();
  list.reset();
  loop().runUntilIdle();  // the reply arrives for nobody
  EXPECT_EQ(scripted.examPages.size(), 1u);
}

TEST_F(ExamListLoadTest, ResubmissionSendsTheTappedExamEvenAfterTheListChanged) {
  QZExam pending = exam("E1", 2);
  pending.deviceid = kThisDevice;
  scripted.examList = {pending, exam("E2", 2)};
  show();
  list->tapRow(0);
  ASSERT_EQ(presenter().openAlerts().size(), 1u);
  // A sign-up elsewhere reloads the list while the sheet is open.
  scripted.examList = {exam("E9"), exam("E2", 2)};
  events::post(*platform().notifications, events::SignupSucceeded{});
  loop().runUntilIdle();
  presenter().press(0);
  loop().runUntilIdle();
  ASSERT_EQ(scripted.submissions.size(), 1u);
  EXPECT_EQ(scripted.submissions[0].examId, "E1");
  EXPECT_EQ(scripted.submissions[0].paperId, "PE1");
}

TEST_F(ExamListLoadTest, TappingPastTheLastRowDoesNothing) {
  scripted.examList = {exam("E1", 3)};
  show();
  list->tapRow(5);
  EXPECT_TRUE(presenter().overlays.empty());
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ExamListLoadTest, RowsShowTimeNameStateAndColours) {
  QZExam running = exam("E1", 1);
  // 2026-12-13 09:00 and 11:30 in the test clock's zone (UTC+8).
  running.starttime = platform::Date{1'797'123'600};
  running.endtime = platform::Date{1'797'132'600};
  QZExam later = exam("E2", 3, "季度合规考试");
  scripted.examList = {running, later};
  show();
  ASSERT_EQ(list->rows().size(), 2u);
  const QZExamCell& row = list->rows()[0];
  EXPECT_EQ(row.dateText, "12/13 09:00 - 12/13 11:30");
  EXPECT_EQ(row.nameText, "安全生产知识测验");
  EXPECT_EQ(row.stateText, "考试中");
  EXPECT_EQ(row.stateTextColor, Color::rgb(245, 124, 0));
  EXPECT_EQ(row.markerColor, Color::rgb(245, 124, 0));
  EXPECT_EQ(row.accessibleText(), "安全生产知识测验，12/13 09:00 - 12/13 11:30，考试中");
  // The table reads each row as one item, and selecting it is the tap.
  ASSERT_EQ(list->examTable().rows().size(), 2u);
  EXPECT_EQ(list->examTable().rows()[0].accessibleText(), row.accessibleText());
  list->examTable().selectRow(1);
  EXPECT_EQ(presenter().lastError(), "考试还未开始，请耐心等待");
  EXPECT_EQ(list->rows()[1].stateText, "即将开始");
  EXPECT_EQ(list->rows()[1].dateText, " - ");
}

TEST_F(ExamListLoadTest, RowHeightFollowsTheWrappedName) {
  const struct {
    std::string name;
    double width;
    double height;
  } cases[] = {
      {"", 375, 70},
      // Headless metrics: 0.6 × 17 points a character, lines 20.4 high;
      // 355 points hold 34 characters.
      {std::string(34, 'a'), 375, 70.4},
      {std::string(70, 'a'), 375, 3 * 20.4 + 50},
      {std::string(70, 'a'), 600, 2 * 20.4 + 50},  // 56 to a line
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(QZExamCell::heightForExamCellWithName(c.name, c.width), c.height, 1e-9) << c.name.size();
    EXPECT_NEAR(QZResultCell::heightForResultCellWithName(c.name, c.width), c.height, 1e-9) << c.name.size();
  }
}

}  // namespace
}  // namespace quizdeck
