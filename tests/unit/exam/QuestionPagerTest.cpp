// The question pager: loading and restoring, answer capture with the web
// view's asynchronous replies, the number label and step buttons, the
// unanswered-only mode, the clock's notifications and the saves that keep
// answers when the process dies.

#include "exam/QZExamQuestionViewController.h"
#include "exam/QZQuestionCell.h"
#include "uikit/OAKThemeManager.h"
#include "unit/exam/ExamTestSupport.h"
#include "platform/Events.h"

namespace quizdeck {
namespace {

class QuestionPagerTest : public testing::ExamTest {
 protected:
  // Enters exam E1 with `count` questions the way the entry screen does,
  // pushes the pager and lets every page finish loading.
  std::shared_ptr<QZExamQuestionViewController> open(int count, const QZExam& e = exam()) {
    installPaper(*e.examid, count);
    auto& db = QZDatabase::sharedInstence();
    if (!db.getExamTakenDateWithExamId(*e.examid).value()) {
      db.insertExam(e);
      db.updateExamTakenTimeForExam(*e.examid);
    }
    auto pager = std::make_shared<QZExamQuestionViewController>();
    pager->setExam(e);
    stacks->exams->pushViewController(pager, false);
    settlePages();
    return pager;
  }
  void settlePages() {
    for (int i = 0; i < 3; ++i) {
      finishPages();
      loop().runUntilIdle();
    }
  }
  void next(QZExamQuestionViewController& pager) {
    pager.stepView().tapNext();
    settlePages();
  }
};

TEST_F(QuestionPagerTest, FirstEntryCopiesThePackageAndReentryRestoresStoredAnswers) {
  auto pager = open(4);
  ASSERT_EQ(pager->questions().size(), 4u);
  EXPECT_EQ(QZDatabase::sharedInstence().getQuestionsForExam("E1").value().size(), 4u);
  // Every page without an answer is told "(null)".
  for (const auto& [page, text] : restored) EXPECT_EQ(text, "(null)") << page;

  typed["1"] = answer("a", "A");
  next(*pager);
  EXPECT_EQ(storedAnswer("T1"), answer("a", "A"));

  // Leave the screen and enter again: the stored answer comes back into page 1.
  stacks->exams->popToRootViewController(false);
  pager.reset();
  loop().runUntilIdle();
  typed.clear();
  restored.clear();
  auto again = open(4);
  EXPECT_EQ(again->questions()[0]->answer, answer("a", "A"));
  EXPECT_EQ(typed["1"], answer("a", "A"));
  EXPECT_TRUE(rejected.empty());
}

TEST_F(QuestionPagerTest, RestoredAnswersWithQuotesBackslashesAndLineBreaksRoundTrip) {
  const std::string answers[] = {
      R"({"t":"it's"})", "{\"t\":\"a\\\\b\"}", "line one\nline two\r\n", "');alert(1);('", "\xe2\x80\xa8 sep",
      "\"closing", "(null)x"};
  for (const auto& text : answers) {
    const std::string script = QZQuestionCell::restoreScript(text);
    ASSERT_TRUE(script.starts_with("onload(") && script.ends_with(")")) << script;
    const auto literal = nlohmann::json::parse(script.substr(7, script.size() - 8));
    EXPECT_EQ(literal.get<std::string>(), text);
    // Nothing but ASCII reaches the script text: no raw separator can end the literal.
    for (unsigned char c : script) EXPECT_LT(c, 0x80) << text;
    EXPECT_EQ(script.find('\n'), std::string::npos) << text;
  }
  EXPECT_EQ(QZQuestionCell::restoreScript(std::nullopt), "onload(\"(null)\")");
}

TEST_F(QuestionPagerTest, AReplyIsStoredForThePageThatWasLeftWhateverMovedSince) {
  auto pager = open(6);
  typed["1"] = answer("a", "A");
  typed["5"] = answer("b", "B");
  // Flick from page 1 straight to page 5: the page of question 1 is asked,
  // and its web view is the one the pager would reuse for the far pages.
  pager->scrollViewDidScroll(4 * pager->pageWidth());
  // Before the reply comes, the candidate moves on again.
  pager->scrollViewDidScroll(5 * pager->pageWidth());
  settlePages();
  EXPECT_EQ(storedAnswer("T1"), answer("a", "A"));
  // Page 5 was left before it had loaded: nothing is stored for it.
  EXPECT_EQ(storedAnswer("T5"), std::nullopt);
  EXPECT_EQ(storedAnswer("T2"), std::nullopt);
  EXPECT_EQ(pager->questions()[0]->answer, answer("a", "A"));
  EXPECT_EQ(pager->questionIndex(), 5);
  // At most three live pages, placed around the current one.
  EXPECT_LE(webViews_->views.size(), 3u);
  ASSERT_NE(pager->cellForPage(5), nullptr);
  ASSERT_NE(pager->cellForPage(4), nullptr);
  EXPECT_EQ(pager->cellForPage(5)->question()->testid, "T6");
}

TEST_F(QuestionPagerTest, APageThatHasNotLoadedIsNotAskedAndNothingIsStored) {
  installPaper("E1", 3);
  QZDatabase::sharedInstence().insertExam(exam());
  QZDatabase::sharedInstence().updateExamTakenTimeForExam("E1");
  auto pager = std::make_shared<QZExamQuestionViewController>();
  pager->setExam(exam());
  stacks->exams->pushViewController(pager, false);
  QZDatabase::sharedInstence().updateAnswer(answer("a", "stored"), "T1", "E1");
  typed["1"] = answer("a", "typed");
  pager->stepView().tapNext();  // page 1 never finished loading
  loop().runUntilIdle();
  EXPECT_EQ(storedAnswer("T1"), answer("a", "stored"));
  for (const auto& view : webViews_->views) {
    for (const auto& script : view->scripts) EXPECT_NE(script, "getValue()");
  }
}

TEST_F(QuestionPagerTest, EmptyObjectsAndEmptyValuesAreStoredButCountAsUnanswered) {
  auto pager = open(3);
  typed["1"] = "{}";
  typed["2"] = R"({"a":"","b":""})";
  next(*pager);
  next(*pager);
  EXPECT_EQ(storedAnswer("T1"), "{}");
  EXPECT_EQ(storedAnswer("T2"), R"({"a":"","b":""})");
  pager->answerButtonClicked();
  loop().runUntilIdle();
  auto* card = dynamic_cast<QZExamAnswerViewController*>(stacks->top());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->count(), 3);
  EXPECT_EQ(card->unansweredTitle(), "未答题(3)");
}

TEST_F(QuestionPagerTest, NumberLabelAndStepButtonsFollowThePosition) {
  struct Case {
    int count;
    int steps;
    const char* label;
    const char* spoken;
    bool pre;
    bool next;
  } cases[] = {
      {1, 0, "1/1", "第1题，共1题", false, false},
      {3, 0, "1/3", "第1题，共3题", false, true},
      {3, 1, "2/3", "第2题，共3题", true, true},
      {3, 2, "3/3", "第3题，共3题", true, true},  // "下一题" stays on the last page
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    QZDatabase::sharedInstence().insertExam(exam());
    auto pager = open(c.count);
    for (int i = 0; i < c.steps; ++i) next(*pager);
    EXPECT_EQ(pager->numberLabel().text(), c.label);
    EXPECT_EQ(pager->numberLabel().spoken, c.spoken);
    EXPECT_EQ(pager->stepView().isPreStepShown(), c.pre);
    EXPECT_EQ(pager->stepView().isNextStepShown(), c.next);
    ASSERT_TRUE(pager->leftBarButtonItem().has_value());
    EXPECT_FALSE(pager->leftBarButtonItem()->action);
    stacks->exams->popToRootViewController(false);
    loop().runUntilIdle();
  }
}

TEST_F(QuestionPagerTest, PreviousStepsBackAndSavesThePageLeft) {
  auto pager = open(3);
  next(*pager);
  typed["2"] = answer("b", "B");
  pager->stepView().tapPre();
  settlePages();
  EXPECT_EQ(pager->questionIndex(), 0);
  EXPECT_TRUE(pager->lastScrollAnimated());
  EXPECT_EQ(storedAnswer("T2"), answer("b", "B"));
}

TEST_F(QuestionPagerTest, NextOnTheLastPageShowsTheNoticeOnceThenTheLastPageMessage) {
  auto pager = open(2);
  typed["1"] = answer("a", "A");
  next(*pager);
  // Not everything answered yet: the last-page message.
  next(*pager);
  EXPECT_EQ(presenter().lastError(), QZExamQuestionViewController::kLastQuestion);
  EXPECT_TRUE(presenter().openAlerts().empty());
  // The answer typed on the last page counts before the check.
  typed["2"] = answer("b", "B");
  next(*pager);
  ASSERT_EQ(presenter().openAlerts().size(), 1u);
  EXPECT_EQ(presenter().openAlerts()[0]->title, QZExamQuestionViewController::kAllAnsweredNotice);
  EXPECT_EQ(presenter().openAlerts()[0]->buttons, std::vector<std::string>{"确定"});
  EXPECT_EQ(storedAnswer("T2"), answer("b", "B"));
  presenter().press(0);
  presenter().overlays.clear();
  next(*pager);
  EXPECT_TRUE(presenter().openAlerts().empty());
  EXPECT_EQ(presenter().lastError(), QZExamQuestionViewController::kLastQuestion);
}

TEST_F(QuestionPagerTest, UnansweredOnlyModeCountsDownWhatIsLeft) {
  auto pager = open(7);
  typed["1"] = answer("a", "A");
  next(*pager);
  typed["2"] = answer("a", "A");
  next(*pager);  // questions 3..7 are unanswered: five of them
  pager->showUnAnsweredQuestions();
  settlePages();
  ASSERT_TRUE(pager->showUnquestions());
  ASSERT_EQ(pager->unQuestions().size(), 5u);
  EXPECT_EQ(pager->numberLabel().text(), "1/余5");
  EXPECT_EQ(pager->numberLabel().restColor, QZExamQuestionViewController::kRemainingColor);
  EXPECT_EQ(stacks->exams->barTintColor, QZExamQuestionViewController::kUnansweredBarColor);
  typed["3"] = answer("c", "C");
  next(*pager);
  EXPECT_EQ(pager->numberLabel().text(), "2/余4");
  EXPECT_EQ(pager->numberLabel().spoken, "第2题，余4题未答");
  // Coming back and clearing the answer gives the question back.
  typed["3"] = "{}";
  pager->stepView().tapPre();
  settlePages();
  next(*pager);
  EXPECT_EQ(pager->numberLabel().text(), "2/余5");

  // The card's question tap leaves the mode and shows that question.
  pager->showQuestionAtIndex(5);
  settlePages();
  EXPECT_FALSE(pager->showUnquestions());
  EXPECT_EQ(pager->questionIndex(), 5);
  EXPECT_EQ(pager->numberLabel().text(), "6/7");
  EXPECT_EQ(stacks->exams->barTintColor, OAKThemeManager::colorForNaviBarBarTint());
}

TEST_F(QuestionPagerTest, LastPageInUnansweredModeCountsOverTheWholePaper) {
  auto pager = open(3);
  typed["1"] = answer("a", "A");
  typed["2"] = answer("a", "A");
  next(*pager);
  next(*pager);
  pager->showUnAnsweredQuestions();  // only question 3
  settlePages();
  ASSERT_EQ(pager->unQuestions().size(), 1u);
  EXPECT_FALSE(pager->stepView().isNextStepShown());
  typed["3"] = answer("c", "C");
  pager->stepViewClickedNextStep();
  settlePages();
  ASSERT_EQ(presenter().openAlerts().size(), 1u);
  EXPECT_TRUE(pager->alertShown());
}

TEST_F(QuestionPagerTest, UnansweredModeWithNothingUnansweredChangesNothing) {
  auto pager = open(1);
  typed["1"] = answer("a", "A");
  pager->saveAnswer();
  loop().runUntilIdle();
  pager->showUnAnsweredQuestions();
  EXPECT_FALSE(pager->showUnquestions());
  EXPECT_EQ(pager->numberLabel().text(), "1/1");
}

TEST_F(QuestionPagerTest, AnswerCardButtonSavesThenOpensTheCardWithTheCurrentAnswers) {
  auto pager = open(3);
  next(*pager);
  typed["2"] = answer("b", "B");
  pager->answerButtonClicked();
  pager->answerButtonClicked();  // a second tap before the card is up opens nothing more
  loop().runUntilIdle();
  ASSERT_EQ(stacks->exams->viewControllers().size(), 3u);
  auto* card = dynamic_cast<QZExamAnswerViewController*>(stacks->top());
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->index(), 1);
  EXPECT_EQ(card->count(), 2);
  EXPECT_FALSE(card->isTimeOut());
  EXPECT_EQ(storedAnswer("T2"), answer("b", "B"));
}

TEST_F(QuestionPagerTest, TimeoutOpensATimeOutCardOnlyForThisExamAndOnlyFromThePager) {
  auto pager = open(3);
  typed["1"] = answer("a", "A");
  auto& center = *platform().notifications;
  events::post(center, events::ExamTimedOut{"OTHER"});
  loop().runUntilIdle();
  EXPECT_EQ(stacks->top(), pager.get());

  events::post(center, events::ExamTimedOut{"E1"});
  loop().runUntilIdle();
  auto* card = dynamic_cast<QZExamAnswerViewController*>(stacks->top());
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->isTimeOut());
  EXPECT_TRUE(card->popToRoot());
  EXPECT_EQ(card->count(), 2);  // the page on screen was saved first
  EXPECT_EQ(storedAnswer("T1"), answer("a", "A"));
  EXPECT_TRUE(presenter().openAlerts().empty());  // nothing is submitted without asking
  EXPECT_TRUE(calls("qzdeck.appservie.answerhandler.upanswer").empty());

  // With the card on top a second time-out does nothing here.
  events::post(center, events::ExamTimedOut{"E1"});
  loop().runUntilIdle();
  EXPECT_EQ(stacks->exams->viewControllers().size(), 3u);
}

TEST_F(QuestionPagerTest, ThirtySecondWarningForThisExamOnly) {
  auto pager = open(2);
  events::post(*platform().notifications, events::ExamThirtySecondsLeft{"OTHER"});
  EXPECT_TRUE(presenter().overlays.empty());
  events::post(*platform().notifications, events::ExamThirtySecondsLeft{"E1"});
  EXPECT_EQ(presenter().lastError(), QZExamQuestionViewController::kTimeLess30s);
}

TEST_F(QuestionPagerTest, RemainingTimeCountsFromTheStoredEntryTime) {
  clock().advance(1000);  // entered at this moment
  auto pager = open(2, exam("E1", 90));
  EXPECT_DOUBLE_EQ(pager->remainingSeconds(), 5400);
  EXPECT_EQ(pager->clockView().examId(), "E1");
  EXPECT_EQ(pager->clockView().timeText(), "90:01");
  clock().advance(6000);  // away for 100 minutes
  events::post(*platform().notifications, events::ApplicationDidBecomeActive{});
  EXPECT_DOUBLE_EQ(pager->remainingSeconds(), -600);
  // The clock runs out at once and the card opens in time-out mode.
  loop().advance(2);
  auto* card = dynamic_cast<QZExamAnswerViewController*>(stacks->top());
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(card->isTimeOut());
}

TEST_F(QuestionPagerTest, ThirtySecondWarningUnderTheResultPageStopsTheClock) {
  auto pager = open(1);
  pager->answerButtonClicked();
  loop().runUntilIdle();
  auto* card = dynamic_cast<QZExamAnswerViewController*>(stacks->top());
  ASSERT_NE(card, nullptr);
  card->setScore("0");  // the result page is up
  ASSERT_TRUE(pager->clockView().isCounting());
  events::post(*platform().notifications, events::ExamThirtySecondsLeft{"E1"});
  EXPECT_FALSE(pager->clockView().isCounting());
  EXPECT_TRUE(presenter().lastError().empty());
}

// Answers on screen survive the process being killed while the candidate is
// away: the page is saved on leaving the foreground and every minute.
TEST_F(QuestionPagerTest, BackgroundAndTheMinuteTimerSaveThePageOnScreen) {
  auto pager = open(3);
  typed["1"] = answer("a", "first");
  events::post(*platform().notifications, events::ApplicationDidEnterBackground{});
  loop().runUntilIdle();
  EXPECT_EQ(storedAnswer("T1"), answer("a", "first"));
  EXPECT_EQ(pager->questionIndex(), 0);

  typed["1"] = answer("a", "second");
  loop().advance(59);
  EXPECT_EQ(storedAnswer("T1"), answer("a", "first"));
  loop().advance(1);
  EXPECT_EQ(storedAnswer("T1"), answer("a", "second"));

  typed["1"] = answer("a", "third");
  events::post(*platform().notifications, events::ApplicationWillTerminate{});
  loop().runUntilIdle();
  EXPECT_EQ(storedAnswer("T1"), answer("a", "third"));

  // Hidden under the answer card, the pager keeps no timer.
  pager->answerButtonClicked();
  loop().runUntilIdle();
  ASSERT_NE(stacks->top(), pager.get());
  typed["1"] = answer("a", "fourth");
  loop().advance(120);
  EXPECT_EQ(storedAnswer("T1"), answer("a", "third"));
}

// On quit the shell keeps the event loop turning while a capture is in
// flight: the count covers the page's reply until it is stored.
TEST_F(QuestionPagerTest, ATerminationSaveCountsAsInFlightUntilItsReplyIsStored) {
  auto pager = open(2);
  ASSERT_EQ(QZQuestionCell::capturesInFlight(), 0u);
  typed["1"] = answer("a", "at quit");
  events::post(*platform().notifications, events::ApplicationWillTerminate{});
  EXPECT_EQ(QZQuestionCell::capturesInFlight(), 1u);
  EXPECT_EQ(storedAnswer("T1"), std::nullopt);
  loop().runUntilIdle();
  EXPECT_EQ(QZQuestionCell::capturesInFlight(), 0u);
  EXPECT_EQ(storedAnswer("T1"), answer("a", "at quit"));

  // The pager gone before the reply: the reply is still stored and counted back.
  typed["1"] = answer("a", "at close");
  events::post(*platform().notifications, events::ApplicationDidEnterBackground{});
  stacks->exams->popToRootViewController(false);
  pager.reset();
  EXPECT_EQ(QZQuestionCell::capturesInFlight(), 1u);
  loop().runUntilIdle();
  EXPECT_EQ(QZQuestionCell::capturesInFlight(), 0u);
  EXPECT_EQ(storedAnswer("T1"), answer("a", "at close"));
}

TEST_F(QuestionPagerTest, AFailedSaveKeepsTheAnswerAndSaysItWasNotSaved) {
  auto pager = open(2);
  // The database file becomes unusable.
  const auto path = *QZDatabase::sharedInstence().dbPath();
  std::filesystem::remove(path);
  std::filesystem::create_directories(path);
  typed["1"] = answer("a", "A");
  next(*pager);
  EXPECT_EQ(presenter().lastError(), QZExamQuestionViewController::kSaveFailed);
  EXPECT_EQ(pager->questions()[0]->answer, answer("a", "A"));
}

TEST_F(QuestionPagerTest, AMissingPackageGivesAnEmptyPager) {
  auto pager = std::make_shared<QZExamQuestionViewController>();
  pager->setExam(exam("NOPE"));
  stacks->exams->pushViewController(pager, false);
  EXPECT_EQ(pager->pageCount(), 0);
  EXPECT_TRUE(pager->cells().empty());
  pager->stepViewClickedNextStep();
  pager->answerButtonClicked();
  loop().runUntilIdle();
  EXPECT_NE(dynamic_cast<QZExamAnswerViewController*>(stacks->top()), nullptr);
}

}  // namespace
}  // namespace quizdeck
