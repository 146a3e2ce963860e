// The exam entry screen: its rows and notice, the action button's state
// machine through the platform query, the download and the start, the
// agreement checkbox and the checks before an exam starts.

#include "core/Utility.h"
#include "exam/QZExamDetailViewController.h"
#include "exam/QZExamQuestionViewController.h"
#include "unit/exam/ExamTestSupport.h"

namespace quizdeck {
namespace {

// Both names are matched by the fixture's gateway and by calls() as a "/<name>/" segment of the
// request path, so serve(kPlatform, …) scripts the status query and calls(kStart) lists the bodies
// of start requests.
constexpr const char* kPlatform = "qzdeck.appservice.myexam.getexamplatform";
constexpr const char* kStart = "qzdeck.appservice.registerexam.startexam";
using State = QZExamDetailViewController::State;

// Every test runs on the fixture's tab stacks, where the exam list is the root of stacks->exams
// and stacks->top() is whatever screen was pushed last.
class ExamDetailTest : public testing::ExamTest {
 protected:
  // Pushes the entry screen for `e` over the exam list and lets the
  // platform query answer.
  std::shared_ptr<QZExamDetailViewController> open(const QZExam& e) {
    auto screen = std::make_shared<QZExamDetailViewController>();
    screen->setExam(e);
    stacks->exams->pushViewController(screen, false);
    // The platform query begins as soon as the screen is set up and pushed, so the button is
    // already querying on return from the push; the wait below lets callers see a settled state.
    EXPECT_EQ(screen->startButton().state(), State::querying);
    EXPECT_TRUE(runUntil([&] { return screen->startButton().state() != State::querying; }));
    return screen;
  }
  // The package is served but not installed, so the button settles on download and a download of
  // the three-question zip succeeds.
  QZExam downloadable(const std::string& id = "E1") {
    auto e = exam(id);
    e.url = packageUrl(id + ".zip");
    servePackage(id + ".zip", paperZip(3));
    return e;
  }
  // Waits for the error overlay or the question pager on top.
  bool waitForOutcome() {
    // Either outcome ends the wait, so callers must check which one they got.
    return runUntil([&] {
      return !presenter().lastError().empty() || dynamic_cast<QZExamQuestionViewController*>(stacks->top());
    });
  }
  // Enters `e` as if it had been started on this device `minutesAgo` ago.
  void enteredMinutesAgo(const QZExam& e, double minutesAgo) {
    // The taken time is stamped at the current clock and the clock then moves on, so the entry
    // lies minutesAgo*60 seconds back; 91 gives 5460 seconds.
    QZDatabase::sharedInstence().insertExam(e);
    QZDatabase::sharedInstence().updateExamTakenTimeForExam(*e.examid);
    clock().advance(minutesAgo * 60);
  }
};

// The type and the limit row follow examlib: 0 shows the formal type with no limit row, 1 shows
// practice with a limit row ("不限制" when times is 0, "3次" when it is 3), and 2 shows practice with
// no limit row even though times is 3.
TEST_F(ExamDetailTest, RowsShowTheExamsFacts) {
  struct Case {
    std::int64_t examlib;
    std::int64_t times;
    const char* type;
    std::optional<std::string> limit;
  } cases[] = {
      {0, 0, "专项考试", std::nullopt},
      {1, 0, "练习考试", "不限制"},
      {1, 3, "练习考试", "3次"},
      {2, 3, "练习考试", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    auto e = exam();
    e.examlib = c.examlib;
    e.times = c.times;
    // The two dates are 7200 seconds apart, yet the duration row reads "90分钟" because it comes
    // from effecttime, which the fixture's exam() sets to 90.
    e.starttime = platform::Date{1700000000};
    e.endtime = platform::Date{1700007200};
    e.totalscore = 100;
    e.total = 20;
    auto screen = open(e);
    std::vector<std::string> titles = {"考试科目名称", "考试时间", "考试历时", "卷面分值", "题目数量", "考试类型"};
    auto& utility = Utility::sharedInstence();
    // The time row is the two dates formatted by Utility and joined by "-".
    std::vector<std::string> values = {
        "安全生产知识考试",
        utility.dateStringWithDate({1700000000}) + "-" + utility.dateStringWithDate({1700007200}),
        "90分钟", "100分", "20题", c.type};
    if (c.limit) {
      titles.push_back("限制次数");
      values.push_back(*c.limit);
    }
    EXPECT_EQ(screen->titles(), titles);
    EXPECT_EQ(screen->values(), values);
    ASSERT_EQ(screen->rows().size(), titles.size());
    for (const auto& row : screen->rows()) EXPECT_GE(row.height, 44);
    // Popping back to the list and running the loop until idle lets this screen go before the next
    // case pushes its own.
    stacks->exams->popToRootViewController(false);
    loop().runUntilIdle();
  }
}

// An exam with no notice of its own shows kDefaultNotice; the search only checks that the default
// carries its numbered second item.
TEST_F(ExamDetailTest, NoticeIsTheExamsOwnOrTheDefault) {
  auto plain = open(exam());
  EXPECT_EQ(plain->noticeText(), QZExamDetailViewController::kDefaultNotice);
  EXPECT_NE(plain->noticeText().find("\n 2、系统每分钟会自动保存答案"), std::string::npos);
  EXPECT_GT(plain->noticeHeight(), 20);
  EXPECT_EQ(plain->title(), "考试须知");
  EXPECT_EQ(plain->startButtonFrame().height, 48);
  // The table takes what is left of 667 after 64 and the 48-high start button.
  EXPECT_EQ(plain->tableFrame().height, 667 - 64 - 48);
  // A notice set on the exam replaces the default word for word.
  auto e = exam("E2");
  e.notice = "本场考试禁止切屏。";
  EXPECT_EQ(open(e)->noticeText(), "本场考试禁止切屏。");
}

// Data "1" gives onPC whether or not the package is on disk; "0" gives start when it is installed
// and download when it is not. Each case uses a fresh id, E1 to E3, so a package installed for one
// case never turns up in the next.
TEST_F(ExamDetailTest, PlatformReplySetsTheButton) {
  struct Case {
    const char* name;
    nlohmann::json payload;
    bool packagePresent;
    std::int64_t state;
    const char* title;
  } cases[] = {
      {"taken on a PC", {{"code", "10000"}, {"data", "1"}}, true, State::onPC, "已通过PC参与考试"},
      {"package present", {{"code", "10000"}, {"data", "0"}}, true, State::start, "我要考试"},
      {"package absent", {{"code", "10000"}, {"data", "0"}}, false, State::download, "开始下载试卷"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "E" + std::to_string(++n);
    if (c.packagePresent) installPaper(id, 2);
    serve(kPlatform, c.payload);
    auto e = exam(id);
    // examlib 2 is sent as the string "2", the third element of the query body after the user id
    // and the exam id.
    e.examlib = 2;
    auto screen = open(e);
    EXPECT_EQ(screen->startButton().state(), c.state);
    EXPECT_EQ(screen->startButton().title(), c.title);
    EXPECT_EQ(calls(kPlatform).back(), (nlohmann::json{"u1", id, "2"}));
  }
}

// With the checkbox ticked, neither a click nor a progress tap leaves onPC or sends a start
// request.
TEST_F(ExamDetailTest, PCExamStaysUntappable) {
  installPaper("E1", 2);
  serve(kPlatform, {{"code", "10000"}, {"data", "1"}});
  auto screen = open(exam());
  screen->tapAccept();
  screen->startButton().click();
  screen->progressButtonClicked();
  settle();
  EXPECT_EQ(screen->startButton().state(), State::onPC);
  EXPECT_TRUE(calls(kStart).empty());
  EXPECT_TRUE(presenter().overlays.empty() || presenter().lastError().empty());
}

TEST_F(ExamDetailTest, FailedPlatformQueryIsRetriedByATap) {
  // A 500 from every service leaves queryFailed, reported only through the button's title.
  gateway_.respond([](const testing::RecordedRequest&) { return testing::EngineTestGateway::Reply{500, "down"}; });
  auto screen = open(exam());
  EXPECT_EQ(screen->startButton().state(), State::queryFailed);
  EXPECT_EQ(screen->startButton().title(), "获取考试状态失败，请点我重试");
  EXPECT_TRUE(presenter().lastError().empty());  // shown only through the title
  gateway_.respond([](const testing::RecordedRequest&) {
    return testing::EngineTestGateway::Reply{
        200, testing::EngineTestGateway::envelope(10000, {{"code", "10000"}, {"data", "0"}})};
  });
  // In queryFailed a click re-sends the query without the agreement check; with data "0" and no
  // package on disk it ends in download.
  screen->startButton().click();  // the checkbox does not matter here
  EXPECT_EQ(screen->startButton().state(), State::querying);
  ASSERT_TRUE(runUntil([&] { return screen->startButton().state() != State::querying; }));
  EXPECT_EQ(screen->startButton().state(), State::download);
}

// The checkbox starts ticked only when the database holds a taken time for the exam; tapAccept
// toggles it.
TEST_F(ExamDetailTest, CheckboxStartsTickedWhenTheExamWasEnteredOnThisDevice) {
  EXPECT_FALSE(open(exam("E1"))->isAccepted());
  QZDatabase::sharedInstence().insertExam(exam("E2"));
  QZDatabase::sharedInstence().updateExamTakenTimeForExam("E2");
  auto screen = open(exam("E2"));
  EXPECT_TRUE(screen->isAccepted());
  screen->tapAccept();
  EXPECT_FALSE(screen->isAccepted());
}

// With the checkbox off, a click in either download or start raises only the agreement message and
// changes no state; no start request or package fetch follows.
TEST_F(ExamDetailTest, ATapWithTheCheckboxOffOnlyAsksForAgreement) {
  installPaper("E2", 2);
  auto absent = open(downloadable("E1"));
  auto present = open(exam("E2"));
  for (auto* screen : {absent.get(), present.get()}) {
    presenter().overlays.clear();
    const auto before = screen->startButton().state();
    screen->startButton().click();
    EXPECT_EQ(presenter().lastError(), "请先阅读注意事项并同意进入考试");
    EXPECT_EQ(screen->startButton().state(), before);
  }
  settle();
  EXPECT_TRUE(calls(kStart).empty());
  EXPECT_TRUE(gateway_.requestsMatching("/paper/").empty());
}

// While downloading, the checkbox is disabled and ignores taps, so it stays ticked; a progress tap
// is ignored. At the end the state is start, progress is 1.0, the checkbox is enabled again and
// exactly one fetch was made.
TEST_F(ExamDetailTest, DownloadRunsWithTheCheckboxLockedAndEndsReadyToStart) {
  auto screen = open(downloadable());
  ASSERT_EQ(screen->startButton().state(), State::download);
  screen->tapAccept();
  screen->startButton().click();
  EXPECT_EQ(screen->startButton().state(), State::downloading);
  EXPECT_EQ(screen->startButton().title(), "正在下载试卷");
  EXPECT_FALSE(screen->isAcceptEnabled());
  screen->tapAccept();
  EXPECT_TRUE(screen->isAccepted());
  screen->progressButtonClicked();  // a tap during the download does nothing
  ASSERT_TRUE(runUntil([&] { return screen->startButton().state() != State::downloading; }));
  EXPECT_EQ(screen->startButton().state(), State::start);
  EXPECT_DOUBLE_EQ(screen->startButton().progress(), 1.0);
  EXPECT_TRUE(screen->isAcceptEnabled());
  EXPECT_EQ(gateway_.requestsMatching("/paper/").size(), 1u);
  EXPECT_TRUE(QZFileManager::sharedInstence().isQuestionsDownloadedWithExam(exam()));
}

// A missing url, a 404 from the server and bytes that are not a zip each end back in download,
// titled "重新下载", with the matching message; the checkbox stays ticked but disabled.
TEST_F(ExamDetailTest, FailedDownloadsSayWhyAndOfferToDownloadAgain) {
  struct Case {
    const char* name;
    std::function<QZExam()> exam;
    const char* message;
  } cases[] = {
      {"no address", [] { return exam("E1"); }, "缺少试卷Url,请联系管理员"},
      {"missing on the server",
       [this] {
         auto e = exam("E2");
         e.url = packageUrl("nothing.zip");
         return e;
       },
       "网络异常,请联系管理员"},
      {"not a package",
       [this] {
         servePackage("junk.zip", "not a zip");
         auto e = exam("E3");
         e.url = packageUrl("junk.zip");
         return e;
       },
       "网络异常,请联系管理员"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open(c.exam());
    screen->tapAccept();
    screen->startButton().click();
    ASSERT_TRUE(runUntil([&] { return screen->startButton().state() != State::downloading; }));
    EXPECT_EQ(screen->startButton().state(), State::download);
    EXPECT_EQ(presenter().lastError(), c.message);
    EXPECT_EQ(screen->startButton().title(), "重新下载");
    EXPECT_FALSE(screen->isAcceptEnabled());
    EXPECT_TRUE(screen->isAccepted());
  }
}

TEST_F(ExamDetailTest, ARetriedDownloadSucceeds) {
  auto e = downloadable();
  // servePackage replaces the bytes served under a name, so the first fetch gets "broken" and the
  // retry after the second call gets a good package.
  servePackage("E1.zip", "broken");
  auto screen = open(e);
  screen->tapAccept();
  screen->startButton().click();
  ASSERT_TRUE(runUntil([&] { return screen->startButton().state() != State::downloading; }));
  ASSERT_EQ(screen->startButton().title(), "重新下载");
  servePackage("E1.zip", paperZip(3));
  screen->startButton().click();
  ASSERT_TRUE(runUntil([&] { return screen->startButton().state() != State::downloading; }));
  EXPECT_EQ(screen->startButton().state(), State::start);
}

// Only a formal exam (examlib 0) begun on this device (deviceid equal to the fixture's UDID-1)
// more than 90 minutes ago is refused. 89 minutes, a practice exam or another device's entry each
// start.
TEST_F(ExamDetailTest, TimeUsedUpOnThisDeviceRefusesOnlyFormalExams) {
  struct Case {
    const char* name;
    std::int64_t examlib;
    double minutesAgo;
    std::optional<std::string> deviceid;
    bool starts;
  } cases[] = {
      {"formal, 91 of 90 minutes", 0, 91, "UDID-1", false},
      {"practice, 91 of 90 minutes", 1, 91, "UDID-1", true},
      {"formal, 89 of 90 minutes", 0, 89, "UDID-1", true},
      {"formal, begun on another device", 0, 91, "OTHER", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string id = "E" + std::to_string(++n);
    installPaper(id, 2);
    auto e = exam(id);
    e.examlib = c.examlib;
    e.deviceid = c.deviceid;
    enteredMinutesAgo(e, c.minutesAgo);
    auto screen = open(e);
    // The entry recorded by enteredMinutesAgo is what ticks the checkbox, so the click goes
    // straight to the time check.
    ASSERT_TRUE(screen->isAccepted());
    presenter().overlays.clear();
    const auto startsBefore = calls(kStart).size();
    screen->startButton().click();
    ASSERT_TRUE(waitForOutcome());
    // Counting from startsBefore isolates this case's start request from those of earlier cases.
    EXPECT_EQ(calls(kStart).size() - startsBefore, c.starts ? 1u : 0u);
    EXPECT_EQ(presenter().lastError(), c.starts ? "" : "考试已结束");
    EXPECT_EQ(dynamic_cast<QZExamQuestionViewController*>(stacks->top()) != nullptr, c.starts);
    stacks->exams->popToRootViewController(false);
    loop().runUntilIdle();
  }
}

// A taken time, the paper's questions and an answer for T1 are stored first, and the clock is
// moved 600 seconds on, so both the fresh taken time and the empty first answer show that starting
// replaced them.
TEST_F(ExamDetailTest, StartingRecordsTheEntryAfreshAndOpensAnEmptyPager) {
  installPaper("E1", 3);
  auto& db = QZDatabase::sharedInstence();
  db.insertExam(exam());
  db.updateExamTakenTimeForExam("E1");
  db.insertQuestions(QZFileManager::sharedInstence().questionsForExamWithExamId("E1", "P1").value().value(), "E1");
  db.updateAnswer(answer("a", "old"), "T1", "E1");
  clock().advance(600);
  auto screen = open(exam());
  screen->startButton().click();
  // Only one start request may go out even though the button is clicked twice.
  screen->startButton().click();  // a second tap while the call is on its way
  ASSERT_TRUE(waitForOutcome());
  settle();
  EXPECT_EQ(calls(kStart).size(), 1u);
  // The body carries the user id, the device id, the exam and paper ids and the total score as
  // strings, followed by two more fields.
  EXPECT_EQ(calls(kStart).back(), (nlohmann::json{"u1", "UDID-1", "E1", "P1", "100", "1", "192.168.1.20"}));
  auto* pager = dynamic_cast<QZExamQuestionViewController*>(stacks->top());
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->exam().examid, "E1");
  ASSERT_EQ(pager->questions().size(), 3u);
  EXPECT_FALSE(pager->questions()[0]->answer.has_value());
  // The taken time is rewritten to the current clock truncated to whole seconds, not kept from the
  // earlier entry.
  EXPECT_EQ(db.getExamTakenDateWithExamId("E1").value()->secondsSince1970, std::trunc(clock().now()));
  // The stack holds the list, the entry screen and the pager.
  EXPECT_EQ(stacks->exams->viewControllers().size(), 3u);  // the entry screen stays below
}

// Code 10003 shows the reassignment message, pops all the way to the list past the extra screen,
// posts ExamSubmitted once and removes the package directory, which the last line waits for.
TEST_F(ExamDetailTest, ReassignedPaperDeletesThePackageAndReturnsToTheList) {
  installPaper("E1", 2);
  serve(kStart, {{"code", "10003"}, {"message", "试卷已变更"}});
  stacks->exams->pushViewController(std::make_shared<OAKTemplateViewController>(), false);
  auto screen = open(exam());
  screen->tapAccept();
  screen->startButton().click();
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(presenter().lastError(), "试卷已重新指定,请重新下载试卷");
  EXPECT_EQ(stacks->exams->viewControllers().size(), 1u);
  EXPECT_EQ(submitSuccessPosts, 1);
  ASSERT_TRUE(runUntil([] { return !QZFileManager::sharedInstence().pathForExamWithExamId("E1"); }));
}

// Any other refusal code shows the service's own message and leaves the screen on top in start.
TEST_F(ExamDetailTest, OtherStartRefusalsShowTheServicesMessage) {
  installPaper("E1", 2);
  serve(kStart, {{"code", "10008"}, {"message", "考试未开始"}});
  auto screen = open(exam());
  screen->tapAccept();
  screen->startButton().click();
  ASSERT_TRUE(waitForOutcome());
  EXPECT_EQ(presenter().lastError(), "考试未开始");
  EXPECT_EQ(stacks->top(), screen.get());
  EXPECT_EQ(screen->startButton().state(), State::start);
}

// The back item has an image, no title and a spoken label; tapping it pops to the list past both
// screens pushed below the entry screen.
TEST_F(ExamDetailTest, BackReturnsToTheListEvenThroughOtherScreens) {
  stacks->exams->pushViewController(std::make_shared<OAKTemplateViewController>(), false);
  stacks->exams->pushViewController(std::make_shared<OAKTemplateViewController>(), false);
  auto screen = open(exam());
  ASSERT_TRUE(screen->leftBarButtonItem().has_value());
  EXPECT_EQ(screen->leftBarButtonItem()->imageName, "naviBar/btn_back_normal");
  EXPECT_TRUE(screen->leftBarButtonItem()->title.empty());
  EXPECT_EQ(screen->leftBarButtonItem()->accessibilityLabel, "返回");
  screen->tapLeftBarButton();
  EXPECT_EQ(stacks->exams->viewControllers().size(), 1u);
}

}  // namespace
}  // namespace quizdeck
