// The answer card: counting and the grid, the three ways out, the
// confirmation, the submission against the gateway with its outcomes, the
// result page and the clock's time-out.

#include "core/QZUserManager.h"
#include "exam/QZExamAnswerViewController.h"
#include "unit/exam/ExamTestSupport.h"
#include "platform/Events.h"

namespace quizdeck {
namespace {

// The upload method name, which `calls()` filters on and `serve()` answers for.
constexpr const char* kUpload = "qzdeck.appservie.answerhandler.upanswer";

// Records what the card asks of the pager.
class RecordingPager final : public QZExamAnswerViewControllerDelegate {
 public:
  // Indexes are kept in call order, so a test can also check that nothing was shown.
  void showQuestionAtIndex(std::int64_t index) override { shown.push_back(index); }
  void showUnAnsweredQuestions() override { ++unansweredMode; }
  std::vector<std::int64_t> shown;
  int unansweredMode = 0;
};

// `ExamTest` supplies the stacks, presenter, gateway, installed papers and the
// `submitSuccessPosts` counter these tests read.
class AnswerCardTest : public testing::ExamTest {
 protected:
  // Questions 1..count; those in `answered` carry an answer of option A.
  static std::vector<QZQuestion> paper(int count, std::set<int> answered, bool emptyObjects = false) {
    std::vector<QZQuestion> out;
    for (int i = 1; i <= count; ++i) {
      QZQuestion q;
      q.testid = "T" + std::to_string(i);
      q.sequence = std::to_string(i);
      q.type = "radio";
      q.correct = "A";
      q.score = "5";
      // Unanswered questions have no answer at all unless `emptyObjects` is set; then they get
      // "{}", which the card must also treat as unanswered.
      if (answered.contains(i)) {
        // Option A matches the correct answer, so every answered question here is right and worth
        // 5.
        q.answer = answer("a", "A");
      } else if (emptyObjects) {
        q.answer = "{}";
      }
      out.push_back(q);
    }
    return out;
  }
  // A card on top of a pager-like screen on the exam stack.
  std::shared_ptr<QZExamAnswerViewController> open(const std::vector<QZQuestion>& questions, bool timeOut = false,
                                                   const QZExam& e = exam()) {
    // The placeholder stands in for the pager. The exam stack becomes root, then placeholder, then
    // card, so going back to the pager leaves 2 controllers and going to the list leaves 1.
    stacks->exams->pushViewController(std::make_shared<OAKTemplateViewController>(), false);
    auto card = std::make_shared<QZExamAnswerViewController>();
    card->setExam(e, questions);
    card->setDelegate(pager);
    // The question index the pager was showing; the back button reports this value, 2, to the
    // delegate.
    card->setIndex(2);
    if (timeOut) {
      // Time-out mode also sets `popToRoot`, so leaving goes to the list root instead of the
      // pager.
      card->setIsTimeOut(true);
      card->setPopToRoot(true);
    }
    stacks->exams->pushViewController(card, false);
    return card;
  }
  // Confirms a submission. In time-out mode the confirm button is alert button 0; otherwise it is
  // panel button 1, after "继续答题". It then waits until the last overlay is no longer the progress
  // indicator, meaning the upload has answered, and drains the loop.
  void confirm(QZExamAnswerViewController& card) {
    card.tapSubmit();
    if (card.isTimeOut()) {
      ASSERT_TRUE(presenter().press(0));
    } else {
      ASSERT_TRUE(presenter().pressPanel(1));
    }
    ASSERT_TRUE(runUntil([&] {
      return !presenter().overlays.empty() && presenter().overlays.back().kind !=
                                                  platform::headless::RecordingPresenter::Overlay::progress;
    }));
    loop().runUntilIdle();
  }
  // `open()` reads this member, so a test that replaces it before `open()` gets a fresh recorder
  // for the next card.
  std::shared_ptr<RecordingPager> pager = std::make_shared<RecordingPager>();
};

// Side = (320 - 20) / 5 = 60. Cell 11 is row 2, column 1, at x = 10 + 60 = 70 and y = 120. Each
// cell is 59.5 wide, leaving a 0.5 gap. Content height is 3 × 60 + 10 = 190, and the submit bar
// sits at 568 - 64 - 48 = 456.
TEST_F(AnswerCardTest, GridPlacesFiveSquaresPerRowAndSelectsAnsweredOnes) {
  auto card = open(paper(12, {1, 6, 12}, true));
  card->setScreenSize(320, 568);
  const double side = (320.0 - 20) / 5;
  ASSERT_EQ(card->cells().size(), 12u);
  struct Case {
    int index;
    int row;
    int column;
    bool answered;
  } cases[] = {{0, 0, 0, true}, {4, 0, 4, false}, {5, 1, 0, true}, {9, 1, 4, false}, {11, 2, 1, true}};
  for (const auto& c : cases) {
    const auto& cell = card->cells()[static_cast<std::size_t>(c.index)];
    EXPECT_DOUBLE_EQ(cell.frame.x, 10 + side * c.column) << c.index;
    EXPECT_DOUBLE_EQ(cell.frame.y, side * c.row) << c.index;
    EXPECT_DOUBLE_EQ(cell.frame.width, side - 0.5);
    EXPECT_EQ(cell.title, std::to_string(c.index + 1));
    EXPECT_EQ(cell.answered, c.answered) << c.index;
  }
  EXPECT_DOUBLE_EQ(card->gridContentHeight(), 3 * side + 10);
  EXPECT_EQ(card->count(), 9);  // "{}" counts as unanswered
  EXPECT_EQ(card->unansweredTitle(), "未答题(9)");
  EXPECT_EQ(card->submitFrame().y, 568 - 64 - 48);
  EXPECT_DOUBLE_EQ(card->gridFrame().y, card->headerHeight() + 60);
  EXPECT_DOUBLE_EQ(card->gridFrame().y + card->gridFrame().height, card->submitFrame().y);
  EXPECT_EQ(card->title(), "答题卡");
  ASSERT_TRUE(card->leftBarButtonItem());
  EXPECT_EQ(card->leftBarButtonItem()->accessibilityLabel, "返回");  // the image-only back button is named
}

// A question tap passes its index through as given, the unanswered button switches the pager's
// mode, and back reports the index from `setIndex`. None of them posts the submit-success
// notification.
TEST_F(AnswerCardTest, ThreeWaysBackToThePager) {
  struct Case {
    const char* name;
    std::function<void(QZExamAnswerViewController&)> act;
    std::vector<std::int64_t> shown;
    int unansweredMode;
  } cases[] = {
      {"question tap", [](auto& card) { card.tapQuestion(7); }, {7}, 0},
      {"unanswered button", [](auto& card) { card.tapUnanswered(); }, {}, 1},
      {"back button", [](auto& card) { card.tapLeftBarButton(); }, {2}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pager = std::make_shared<RecordingPager>();
    auto card = open(paper(10, {1}));
    c.act(*card);
    EXPECT_EQ(pager->shown, c.shown);
    EXPECT_EQ(pager->unansweredMode, c.unansweredMode);
    EXPECT_EQ(stacks->exams->viewControllers().size(), 2u);  // popped back to the pager
    EXPECT_EQ(stacks->tabs->selectedIndex(), 0u);
    EXPECT_EQ(submitSuccessPosts, 0);
    // Unwinds to root between cases, so each `open()` starts from the same one-controller stack.
    stacks->exams->popToRootViewController(false);
    loop().runUntilIdle();
  }
}

// With every question answered, only a message overlay appears, and the card stays on top.
TEST_F(AnswerCardTest, NothingUnansweredStaysOnTheCardWithAMessage) {
  auto card = open(paper(3, {1, 2, 3}));
  card->tapUnanswered();
  EXPECT_EQ(presenter().overlays.back().text, "当前没有未答题");
  EXPECT_EQ(pager->unansweredMode, 0);
  EXPECT_EQ(stacks->top(), card.get());
}

// In time-out mode a question tap and the unanswered button reach the pager with nothing. Leaving
// pops to the list root and posts submit success once.
TEST_F(AnswerCardTest, TimeOutModeOnlySubmitsOrLeaves) {
  auto card = open(paper(6, {1}), true);
  card->tapQuestion(3);
  EXPECT_FALSE(card->cells()[3].enabled);
  EXPECT_TRUE(card->cells()[2].enabled);
  card->tapUnanswered();
  EXPECT_TRUE(pager->shown.empty());
  EXPECT_EQ(pager->unansweredMode, 0);
  EXPECT_EQ(stacks->top(), card.get());
  // Leaving goes to the exam list's root and makes the lists reload.
  card->tapLeftBarButton();
  EXPECT_EQ(stacks->exams->viewControllers().size(), 1u);
  EXPECT_EQ(stacks->tabs->selectedIndex(), 0u);
  EXPECT_EQ(submitSuccessPosts, 1);
  EXPECT_TRUE(pager->shown.empty());
}

// The count of unanswered questions appears only outside time-out mode: 4 questions with 1
// answered gives 3. The button order differs between the two sheets, which is why `confirm()`
// presses different indexes.
TEST_F(AnswerCardTest, ConfirmationTitlesAndButtons) {
  struct Case {
    std::set<int> answered;
    bool timeOut;
    std::string title;
    std::vector<std::string> buttons;
  } cases[] = {
      {{1, 2, 3, 4}, false, "答案提交后不能修改，确定提交?", {"继续答题", "提交答案"}},
      {{1}, false, "您还有3题未答，答案提交后不能修改，确定提交?", {"继续答题", "提交答案"}},
      {{1}, true, "答案提交后不能修改，确定提交?", {"提交答案", "取消"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto card = open(paper(4, c.answered), c.timeOut);
    card->tapSubmit();
    if (c.timeOut) {  // the platform's sheet
      ASSERT_EQ(presenter().openAlerts().size(), 1u);
      EXPECT_EQ(presenter().openAlerts()[0]->title, c.title);
      EXPECT_EQ(presenter().openAlerts()[0]->buttons, c.buttons);
      presenter().press(1);  // "取消"
    } else {  // the application's own sheet
      ASSERT_NE(presenter().openPanel(), nullptr);
      EXPECT_EQ(presenter().openPanel()->panelTitle(), c.title);
      EXPECT_EQ(presenter().openPanel()->panelButtons(), c.buttons);
      presenter().pressPanel(0);  // "继续答题" only closes the sheet
      EXPECT_EQ(presenter().openPanel(), nullptr);
    }
    loop().runUntilIdle();
    // Cancelling either sheet must send nothing.
    EXPECT_TRUE(calls(kUpload).empty());
    stacks->exams->popToRootViewController(false);
    loop().runUntilIdle();
  }
}

// The upload carries the exam id, "P1", the objective score (two right answers of 5 points make
// "10") and 4 answer entries, one per question. The package is removed asynchronously, hence the
// `runUntil`.
TEST_F(AnswerCardTest, AcceptedSubmissionShowsTheResultPageAndCleansThePackage) {
  installPaper("E1", 4);
  auto& user = QZUserManager::sharedInstence();
  user.setDisplayName(std::string("张三"));
  user.setPhoneNum(std::string("13800000000"));
  user.setOrganization(std::string("质检部"));
  auto card = open(paper(4, {1, 2}));
  confirm(*card);
  const auto uploads = calls(kUpload);
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0][2], "E1");
  EXPECT_EQ(uploads[0][3], "P1");
  EXPECT_EQ(uploads[0][4], "10");  // two right answers of 5 points
  EXPECT_EQ(uploads[0][5].size(), 4u);
  ASSERT_TRUE(card->isShowResultView());
  const auto& page = *card->submitSuccessView();
  EXPECT_EQ(page.scoreText, "10 分");
  // The page lines are compared verbatim, including their internal spaces.
  EXPECT_EQ(page.lines[0], "姓    名：张三");
  EXPECT_EQ(page.lines[1], "手机号：13800000000");
  EXPECT_EQ(page.lines[2], "单    位： 质检部");
  EXPECT_EQ(card->title(), "最终结果");
  EXPECT_FALSE(card->rightBarButtonItem().has_value());
  EXPECT_TRUE(card->popToRoot());
  EXPECT_EQ(submitSuccessPosts, 1);
  EXPECT_EQ(presenter().overlays.back().kind, platform::headless::RecordingPresenter::Overlay::dismissed);
  ASSERT_TRUE(runUntil([] { return !QZFileManager::sharedInstence().pathForExamWithExamId("E1"); }));
  // The answers stay in the local database; a second submit does nothing.
  card->tapSubmit();
  // Once the result page is shown, submit opens no confirmation sheet, so the answers cannot be
  // sent twice.
  EXPECT_EQ(presenter().openPanel(), nullptr);
  // Back lands on the results tab at its root.
  card->tapLeftBarButton();
  EXPECT_EQ(stacks->tabs->selectedIndex(), 1u);
  EXPECT_EQ(stacks->exams->viewControllers().size(), 1u);
}

// With `shieldResult` set, the page shows only the fixed `kShieldText` instead of a score.
TEST_F(AnswerCardTest, ResultPageWithheldScoreShowsOnlyTheConfirmation) {
  auto e = exam();
  e.shieldResult = true;
  auto card = open(paper(2, {1}), false, e);
  confirm(*card);
  ASSERT_TRUE(card->isShowResultView());
  EXPECT_TRUE(card->submitSuccessView()->shieldResult);
  EXPECT_EQ(std::string(QZSubmitSuccessView::kShieldText), " 您已成功提交答卷!");
}

// The score block sits at 568 × 0.25 - 32 = 110 with a height of 90. The first detail line is at
// 568 / 2 + 15 = 299, the next is 28 below it, and the lines end 5 points short of the right edge.
TEST_F(AnswerCardTest, ResultPageLayout) {
  auto card = open(paper(2, {1}));
  card->setScreenSize(320, 568);
  card->setScore("85");
  const auto& page = *card->submitSuccessView();
  EXPECT_EQ(page.scoreFrame, (QZFrame{0, 568 * 0.25 - 32, 320, 90}));
  EXPECT_EQ(page.captionFrame, (QZFrame{20, 80, 280, 20}));
  EXPECT_EQ(page.lineFrames[0].y, 284 + 15);
  EXPECT_EQ(page.lineFrames[1].y, 284 + 15 + 28);
  EXPECT_EQ(page.lineFrames[2].x + page.lineFrames[2].width, 320 - 5);
  EXPECT_EQ(page.scoreText, "85 分");
}

// Code "10004" is handled as a duplicate. It shows "重复提交", returns to the list root on tab 0,
// posts submit success so the lists reload, and keeps the installed package.
TEST_F(AnswerCardTest, DuplicateSubmissionReturnsToTheListAndKeepsThePackage) {
  installPaper("E1", 2);
  serve(kUpload, {{"code", "10004"}, {"data", "已提交"}});
  auto card = open(paper(2, {1}));
  stacks->tabs->setSelectedIndex(1);
  stacks->tabs->setSelectedIndex(0);
  confirm(*card);
  EXPECT_EQ(presenter().lastError(), "重复提交");
  EXPECT_EQ(stacks->tabs->selectedIndex(), 0u);
  EXPECT_EQ(stacks->exams->viewControllers().size(), 1u);
  EXPECT_EQ(submitSuccessPosts, 1);
  EXPECT_FALSE(card->isShowResultView());
  // Lets any pending cleanup run first, so the package check below would catch a late deletion.
  settle();
  EXPECT_TRUE(QZFileManager::sharedInstence().pathForExamWithExamId("E1").has_value());
}

// A refusal code and an HTTP failure give the same message. The card keeps its counts, nothing is
// posted, and submitting again reopens the sheet.
TEST_F(AnswerCardTest, OtherFailuresLeaveTheCardAsItWasForAnotherTry) {
  struct Case {
    const char* name;
    nlohmann::json payload;
    int status;
  } cases[] = {
      {"server refusal", {{"code", "10009"}, {"data", "服务器错误"}}, 200},
      {"gateway down", nullptr, 503},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.status == 200) {
      serve(kUpload, c.payload);
    } else {
      // Every request gets status 503 with a non-JSON body.
      gateway_.respond([&](const testing::RecordedRequest&) { return testing::EngineTestGateway::Reply{c.status, "down"}; });
    }
    auto card = open(paper(2, {1}));
    confirm(*card);
    EXPECT_EQ(presenter().lastError(), "网络异常，提交失败");
    EXPECT_FALSE(card->isShowResultView());
    EXPECT_EQ(stacks->top(), card.get());
    EXPECT_EQ(card->unansweredTitle(), "未答题(1)");
    EXPECT_EQ(submitSuccessPosts, 0);
    // The candidate can try again.
    card->tapSubmit();
    ASSERT_NE(presenter().openPanel(), nullptr);
    presenter().pressPanel(0);
    stacks->exams->popToRootViewController(false);
    loop().runUntilIdle();
  }
}

// A time-out for another exam id is ignored. One for the card's exam, E1, sets `popToRoot`, so
// back skips the pager and returns to the list root on tab 0.
TEST_F(AnswerCardTest, TimeoutOfItsOwnExamMakesLeavingReturnToTheList) {
  auto card = open(paper(3, {1}));
  events::post(*platform().notifications, events::ExamTimedOut{"OTHER"});
  EXPECT_FALSE(card->popToRoot());
  events::post(*platform().notifications, events::ExamTimedOut{"E1"});
  EXPECT_TRUE(card->popToRoot());
  card->tapLeftBarButton();
  EXPECT_TRUE(pager->shown.empty());
  EXPECT_EQ(stacks->exams->viewControllers().size(), 1u);
  EXPECT_EQ(stacks->tabs->selectedIndex(), 0u);
}

}  // namespace
}  // namespace quizdeck
