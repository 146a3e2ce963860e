// The exam list's state rules as one table: each case is an exam (status,
// device, end time, kind, local time used, package on disk) tapped in the
// list, maybe a button pressed with a server answer, and every effect a user
// or the local store would see.

#include <filesystem>
#include <fstream>

#include "ListTestSupport.h"
#include "exam/QZExamAnswerViewController.h"
#include "exam/QZExamDetailViewController.h"
#include "exam/QZExamQuestionViewController.h"
#include "platform/headless/ScriptedWebView.h"
#include "screens/QZExamViewController.h"
#include "store/QZDatabase.h"
#include "store/QZFileManager.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKWindow.h"
#include "exam/QZExamNotifications.h"
#include "platform/Events.h"

namespace quizdeck {
namespace {

namespace fs = std::filesystem;
using platform::headless::RecordingPresenter;

constexpr const char* kOtherPhone = "OTHER-DEVICE-7F3A";
constexpr const char* kPC = "";  // begun on a computer
constexpr const char* kNoDevice = "<absent>";

enum class Press { none, first, second };
enum class Answer { accept, duplicate, fail };

struct StatusCase {
  const char* name;
  // The exam.
  std::uint64_t status;
  const char* deviceid;  // kThisDevice, kOtherPhone, kPC or kNoDevice
  bool endPassed;
  std::int64_t examlib;
  const char* effecttime;
  std::optional<double> minutesSinceStart;  // none: never begun here
  bool package;
  // What the user does next, and what the server says to a submission.
  Press press = Press::none;
  Answer answer = Answer::accept;
  // Effects.
  const char* opened = "";   // top screen: "" (the list), "detail", "card", "wandered" (see below)
  const char* sheet = "";    // action sheet message
  const char* alert = "";    // alert message
  const char* overlay = "";  // last error/success overlay
  const char* local = "kept";  // "kept", "deleted", "restarted"
  bool packageAfter = false;   // package still on disk
  int posted = 0;              // QZNotificationSubmitSuccess
  int listLoads = 1;           // exam list requests (1: the first load)
  bool onFirstTabRoot = false; // tab 0 selected, stack at its root
};

constexpr const char* kResubmit = QZExamViewController::kResubmitMessage;
constexpr const char* kOtherMobile =
    "您已使用其他移动设备参加考试，在原设备上提交答案将保存答题记录，若在本设备上提交将计为0分。";
constexpr const char* kOtherPC = "您已使用PC设备参加考试，在原设备上提交答案将保存答题，若在本设备上参加考试将重新答题。";
constexpr const char* kOnComputer = "已使用电脑参加考试，请在电脑上继续答题。";
constexpr const char* kThis = "THIS-DEVICE";

// clang-format off
const StatusCase kCases[] = {
  // status 0: not begun
  {"open, time left", 0, kThis, false, 0, "90", std::nullopt, false, Press::none, Answer::accept, "detail"},
  {"open, no duration, special", 0, kThis, false, 0, "0", std::nullopt, false, Press::none, Answer::accept, "", "", "", "考试已结束", "kept", false, 0, 2},
  {"open, no duration, practice", 0, kThis, false, 1, "0", std::nullopt, false, Press::none, Answer::accept, "detail"},
  {"open, duration unreadable", 0, kThis, false, 0, "abc", std::nullopt, false, Press::none, Answer::accept, "", "", "", "考试已结束", "kept", false, 0, 2},
  // status 1: in progress
  {"going here, time left, package", 1, kThis, false, 0, "90", 10.0, true, Press::none, Answer::accept, "card", "", "", "", "kept", true},
  {"going here, time left, no package", 1, kThis, false, 0, "90", 10.0, false, Press::none, Answer::accept, "detail"},
  {"going here, time out, special", 1, kThis, false, 0, "90", 100.0, true, Press::none, Answer::accept, "", "", "", "考试已结束", "kept", true, 0, 2},
  {"going here, time out, practice", 1, kThis, false, 1, "90", 100.0, true, Press::none, Answer::accept, "card", "", "", "", "restarted", true},
  {"going here, time out, practice, no package", 1, kThis, false, 1, "90", 100.0, false, Press::none, Answer::accept, "detail", "", "", "", "restarted"},
  {"going on other phone, window open", 1, kOtherPhone, false, 0, "90", 10.0, true, Press::none, Answer::accept, "detail", "", "", "", "deleted", true},
  {"going on other phone, ended, special", 1, kOtherPhone, true, 0, "90", 10.0, true, Press::none, Answer::accept, "detail", "", "", "", "deleted", true},
  {"going on other phone, ended, practice", 1, kOtherPhone, true, 1, "90", 10.0, true, Press::none, Answer::accept, "card", "", "", "", "kept", true},
  {"going on PC, window open", 1, kPC, false, 1, "90", 10.0, true, Press::none, Answer::accept, "", "", "", kOnComputer, "kept", true},
  {"going, device absent", 1, kNoDevice, false, 0, "90", 10.0, true, Press::none, Answer::accept, "", "", "", kOnComputer, "kept", true},
  {"going on PC, ended, special", 1, kPC, true, 0, "90", 10.0, true, Press::none, Answer::accept, "", "", "", kOnComputer, "kept", true},
  {"going on PC, ended, practice", 1, kPC, true, 1, "90", 10.0, true, Press::none, Answer::accept, "card", "", "", "", "kept", true},
  {"going on PC, ended, practice, time out", 1, kPC, true, 1, "90", 100.0, true, Press::none, Answer::accept, "card", "", "", "", "restarted", true},
  // status 2: answers never accepted
  {"not sent, cancel", 2, kThis, false, 0, "90", 10.0, true, Press::second, Answer::accept, "wandered", kResubmit, "", "", "kept", true},
  {"not sent, accepted", 2, kThis, false, 0, "90", 10.0, true, Press::first, Answer::accept, "wandered", kResubmit, "", "提交成功", "kept", false, 1, 2},
  {"not sent, duplicate", 2, kThis, true, 1, "90", 10.0, true, Press::first, Answer::duplicate, "", kResubmit, "", "重复提交", "kept", true, 1, 2, true},
  {"not sent, network", 2, kThis, false, 0, "90", 10.0, true, Press::first, Answer::fail, "wandered", kResubmit, "", "网络异常，提交失败", "kept", true},
  {"not sent, other phone, practice ended", 2, kOtherPhone, true, 1, "90", 10.0, true, Press::first, Answer::accept, "wandered", kResubmit, "", "提交成功", "kept", false, 1, 2},
  {"not sent on other phone, special, open", 2, kOtherPhone, false, 0, "90", 10.0, true, Press::none, Answer::accept, "detail", "", "", "", "deleted", true},
  {"not sent on other phone, special, ended", 2, kOtherPhone, true, 0, "90", 10.0, true, Press::second, Answer::fail, "wandered", "", kOtherMobile, "网络异常，提交失败", "kept", true},
  {"not sent on other phone, practice, re-answer", 2, kOtherPhone, false, 1, "90", 10.0, true, Press::second, Answer::accept, "detail", "", kOtherMobile, "", "deleted", true, 1, 2},
  {"not sent on other phone, practice, cancel", 2, kOtherPhone, false, 1, "90", 10.0, true, Press::first, Answer::accept, "wandered", "", kOtherMobile, "", "kept", true},
  {"not sent on PC, special", 2, kPC, false, 0, "90", 10.0, true, Press::none, Answer::accept, "", "", "", kOnComputer, "kept", true},
  {"not sent on PC, practice, re-answer duplicate", 2, kPC, false, 1, "90", 10.0, true, Press::second, Answer::duplicate, "wandered", "", kOtherPC, "重复提交", "kept", true, 1, 2},
  {"not sent on PC, practice, re-answer", 2, kPC, false, 1, "90", 10.0, true, Press::second, Answer::accept, "detail", "", kOtherPC, "", "deleted", true, 1, 2},
  // refusals and states with nothing to do
  {"not yet open", 3, kThis, false, 0, "90", std::nullopt, false, Press::none, Answer::accept, "", "", "", "考试还未开始，请耐心等待"},
  {"sign-up pending", 4, kThis, false, 0, "90", std::nullopt, false},
  {"sign-up refused", 5, kThis, false, 0, "90", std::nullopt, false},
  {"completed", 6, kThis, true, 0, "90", 10.0, true, Press::none, Answer::accept, "", "", "", "考试已完成", "kept", true},
  {"ended", 7, kThis, true, 0, "90", std::nullopt, false, Press::none, Answer::accept, "", "", "", "考试已结束"},
  {"unknown state", 8, kThis, false, 0, "90", 10.0, true, Press::none, Answer::accept, "", "", "", "", "kept", true},
};
// clang-format on

class ExamListStatusTest : public testing::ListScreenTest, public ::testing::WithParamInterface<StatusCase> {
 protected:
  void SetUp() override {
    // The pager of a resumed exam shows its pages in web views.
    platform().webViewFactory = std::make_shared<platform::headless::ScriptedWebViewFactory>();
    ListScreenTest::SetUp();
    list = std::make_shared<QZExamViewController>(scripted.services());
    examNavigation = std::make_shared<OAKNavigationController>(list);
    otherNavigation = std::make_shared<OAKNavigationController>(std::make_shared<OAKTemplateViewController>());
    tabs = std::make_shared<OAKTabBarController>();
    tabs->setViewControllers({examNavigation, otherNavigation}, {"考试", "查成绩"}, {}, {});
    window.setRootViewController(tabs);
    events::observe<events::ExamSubmitted>(center(), this, [this](const auto&) { ++posted; });
  }
  void TearDown() override {
    events::stopObserving(center(), this);
    window.setRootViewController(nullptr);
    ListScreenTest::TearDown();
  }
  platform::NotificationCenter& center() { return *platform().notifications; }
  double now() { return clock().now(); }

  QZExam examFor(const StatusCase& c) {
    QZExam exam;
    exam.examid = "E1";
    exam.paperid = "P1";
    exam.examname = "安全生产知识测验";
    exam.examStatus = c.status;
    exam.examlib = c.examlib;
    exam.effecttime = c.effecttime;
    exam.starttime = platform::Date{now() - 86400};
    // An end time equal to now is not over: the open cases use exactly now.
    exam.endtime = platform::Date{c.endPassed ? now() - 1 : now()};
    if (std::string(c.deviceid) != kNoDevice) exam.deviceid = c.deviceid;
    return exam;
  }

  void prepareLocal(const StatusCase& c, const QZExam& exam) {
    auto& db = QZDatabase::sharedInstence();
    if (c.minutesSinceStart) {
      ASSERT_TRUE(db.insertExam(exam));
      const double start = now() - *c.minutesSinceStart * 60;
      const double saved = now();
      clock().set(start);
      ASSERT_TRUE(db.updateExamTakenTimeForExam("E1"));
      clock().set(saved);
      QZQuestion q = QZQuestion::fromJson({{"testid", "Q1"}, {"sequence", "1"}, {"type", "radio"},
                                            {"correct", "A"}, {"score", "5"}});
      ASSERT_TRUE(db.insertQuestions({q}, "E1"));
      ASSERT_TRUE(db.updateAnswer(std::string(R"({"a":"QQ=="})"), "Q1", "E1"));
    }
    if (c.package) {
      const fs::path dir = *QZFileManager::sharedInstence().examsPath() / "E1";
      fs::create_directories(dir);
      std::ofstream(dir / "P1.json") << R"({"questions":[{"testid":"Q1","sequence":"1","type":"radio"}]})";
      std::ofstream(dir / "1.html") << "<p>1</p>";
    }
  }

  std::string topKind() {
    auto* top = examNavigation->topViewController();
    if (top == list.get()) return "";
    const std::string title = top->title();
    if (title == "wandered") return title;
    if (auto* detail = dynamic_cast<QZExamDetailViewController*>(top)) {
      EXPECT_EQ(detail->exam().examid, "E1");
      return "detail";
    }
    if (auto* card = dynamic_cast<QZExamAnswerViewController*>(top)) {
      // The pager of the same exam lies under the card, the list under the
      // pager; the card starts at the first question.
      const auto& stack = examNavigation->viewControllers();
      EXPECT_EQ(stack.size(), 3u);
      auto* pager = stack.size() == 3 ? dynamic_cast<QZExamQuestionViewController*>(stack[1].get()) : nullptr;
      EXPECT_TRUE(pager);
      if (pager) {
        EXPECT_EQ(pager->exam().examid, "E1");
      }
      EXPECT_EQ(card->exam().examid, "E1");
      EXPECT_EQ(card->questions().size(), 1u);
      EXPECT_TRUE(card->hidesBottomBarWhenPushed());
      return "card";
    }
    return "other:" + title;
  }

  // What became of the exam's local record ("kept" also for one never made).
  std::string local(double tapTime, bool hadRecord) {
    auto taken = QZDatabase::sharedInstence().getExamTakenDateWithExamId("E1").value();
    if (!taken) return hadRecord ? "deleted" : "kept";
    return taken->secondsSince1970 == std::floor(tapTime) ? "restarted" : "kept";
  }

  std::string lastOverlay() {
    for (auto it = presenter().overlays.rbegin(); it != presenter().overlays.rend(); ++it)
      if (it->kind == RecordingPresenter::Overlay::error || it->kind == RecordingPresenter::Overlay::success)
        return it->text;
    return "";
  }

  std::shared_ptr<QZExamViewController> list;
  std::shared_ptr<OAKNavigationController> examNavigation;
  std::shared_ptr<OAKNavigationController> otherNavigation;
  std::shared_ptr<OAKTabBarController> tabs;
  OAKWindow window;
  int posted = 0;
};

TEST_P(ExamListStatusTest, TapHasTheEffectsOfItsStateRule) {
  const StatusCase& c = GetParam();
  {
    SCOPED_TRACE(c.name);
    const QZExam exam = examFor(c);
    prepareLocal(c, exam);
    scripted.examList = {exam};
    window.makeKeyAndVisible();
    loop().runUntilIdle();
    ASSERT_EQ(list->rows().size(), 1u);

    const double tapTime = now();
    list->tapRow(0);
    loop().runUntilIdle();

    const auto open = presenter().openAlerts();
    std::string sheet, alert;
    for (const auto* shown : open) (shown->isActionSheet ? sheet : alert) = shown->isActionSheet ? shown->title : shown->message;
    EXPECT_EQ(sheet, c.sheet);
    EXPECT_EQ(alert, c.alert);
    if (!sheet.empty()) {
      EXPECT_EQ(open.back()->buttons, (std::vector<std::string>{"提交", "取消"}));
    }
    if (!alert.empty()) {
      EXPECT_EQ(open.back()->buttons[0], "取消");
    }

    if (c.press != Press::none) {
      ASSERT_FALSE(open.empty());
      // The user wandered off before answering: another tab, a screen pushed.
      tabs->setSelectedIndex(1);
      auto elsewhere = std::make_shared<OAKTemplateViewController>();
      elsewhere->setTitle("wandered");
      examNavigation->pushViewController(elsewhere);
      if (c.answer == Answer::fail) scripted.submitFailure = testing::networkError();
      if (c.answer == Answer::duplicate) scripted.submitFailure = KELRequestError{10004, "答卷已提交"};
      presenter().press(c.press == Press::first ? 0 : 1);
      loop().runUntilIdle();
    }

    EXPECT_EQ(topKind(), c.opened);
    EXPECT_EQ(lastOverlay(), c.overlay);
    // No spinner is left turning once the outcome is known.
    if (!presenter().overlays.empty()) {
      EXPECT_NE(presenter().overlays.back().kind, RecordingPresenter::Overlay::progress);
    }
    EXPECT_EQ(local(tapTime, c.minutesSinceStart.has_value()), c.local);
    EXPECT_EQ(fs::exists(*QZFileManager::sharedInstence().examsPath() / "E1"), c.packageAfter);
    EXPECT_EQ(posted, c.posted);
    EXPECT_EQ(scripted.examPages.size(), static_cast<std::size_t>(c.listLoads));
    if (c.press != Press::none) {
      // Only a duplicate resubmission brings the user back to the list.
      EXPECT_EQ(tabs->selectedIndex(), c.onFirstTabRoot ? 0u : 1u);
    }
    if (!scripted.submissions.empty()) {
      // The stored answers go out with the exam's ids and their score.
      EXPECT_EQ(scripted.submissions[0].examId, "E1");
      EXPECT_EQ(scripted.submissions[0].paperId, "P1");
      EXPECT_EQ(scripted.submissions[0].questionCount, 1u);
      EXPECT_EQ(scripted.submissions[0].objScore, "5");
    }
  }
}

// Stored answers that cannot be read are not sent as an empty paper: that
// would be scored and the answers lost for good.
using ExamListUnreadableStoreTest = ExamListStatusTest;
TEST_F(ExamListUnreadableStoreTest, UnreadableAnswersAreNotSubmitted) {
  const StatusCase& c =
      *std::find_if(std::begin(kCases), std::end(kCases), [](const StatusCase& k) { return k.name == std::string("not sent, accepted"); });
  const QZExam exam = examFor(c);
  prepareLocal(c, exam);
  scripted.examList = {exam};
  window.makeKeyAndVisible();
  loop().runUntilIdle();
  list->tapRow(0);
  loop().runUntilIdle();
  ASSERT_EQ(presenter().openAlerts().size(), 1u);
  std::ofstream(*QZDatabase::sharedInstence().dbPath(), std::ios::trunc) << std::string(4096, 'x');
  presenter().press(0);
  loop().runUntilIdle();
  EXPECT_TRUE(scripted.submissions.empty());
  EXPECT_EQ(lastOverlay(), "读取答案失败,未提交,请重试");
  EXPECT_EQ(posted, 0);
}

INSTANTIATE_TEST_SUITE_P(StatusTable, ExamListStatusTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StatusCase>& param) {
                           return "case" + std::to_string(param.index);
                         });

}  // namespace
}  // namespace quizdeck
