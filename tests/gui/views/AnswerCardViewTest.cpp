// The answer card as drawn: a square per question where the model puts it,
// each read by a screen reader as answered or not ("{}" is not an answer), a
// tap on a square reaching the pager, and after an accepted submission the
// result page with the score and the candidate's lines.

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/QZUserManager.h"
#include "exam/QZExamAnswerViewController.h"
#include "uikit/OAKThemeManager.h"
#include "unit/exam/ExamTestSupport.h"
#include "views/QZExamAnswerView.h"

namespace quizdeck::qt {
namespace {

class RecordingPager final : public QZExamAnswerViewControllerDelegate {
 public:
  void showQuestionAtIndex(std::int64_t index) override { shown.push_back(index); }
  void showUnAnsweredQuestions() override {}
  std::vector<std::int64_t> shown;
};

class AnswerCardViewTest : public testing::ExamTest {
 protected:
  void SetUp() override {
    ExamTest::SetUp();
    OAKThemeManager::sharedInstence().useTheme("ThemeDefault", 0);
  }
  void TearDown() override {
    view.reset();
    ExamTest::TearDown();
  }
  // A card of `count` questions on the exam stack, drawn 375 x 603 (a phone
  // screen under its 64-point bar).
  std::shared_ptr<QZExamAnswerViewController> open(int count, const std::set<int>& answered) {
    std::vector<QZQuestion> questions;
    for (int i = 1; i <= count; ++i) {
      QZQuestion q;
      q.testid = "T" + std::to_string(i);
      q.sequence = std::to_string(i);
      q.type = "radio";
      q.correct = "A";
      q.score = "5";
      q.answer = answered.contains(i) ? answer("a", "A") : "{}";
      questions.push_back(q);
    }
    stacks->exams->pushViewController(std::make_shared<OAKTemplateViewController>(), false);
    auto card = std::make_shared<QZExamAnswerViewController>();
    card->setExam(exam(), questions);
    card->setDelegate(pager);
    stacks->exams->pushViewController(card, false);
    view = std::make_unique<QZExamAnswerView>(card);
    view->resize(375, 603);
    view->show();
    QCoreApplication::processEvents();
    return card;
  }
  void save(const QString& name) {
    QDir().mkpath(QUIZDECK_BINARY_DIR "/screenshots");
    view->grab().save(QUIZDECK_BINARY_DIR "/screenshots/" + name);
  }

  std::shared_ptr<RecordingPager> pager = std::make_shared<RecordingPager>();
  std::unique_ptr<QZExamAnswerView> view;
};

TEST_F(AnswerCardViewTest, SquaresSitWhereTheModelPutsThemAndSayWhetherAnswered) {
  auto card = open(12, {1, 6, 12});
  const auto& squares = view->squares();
  ASSERT_EQ(squares.size(), 12u);
  for (std::size_t i = 0; i < squares.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& cell = card->cells()[i];
    EXPECT_EQ(squares[i]->geometry().topLeft(),
              QPoint(static_cast<int>(std::lround(cell.frame.x)), static_cast<int>(std::lround(cell.frame.y))));
    EXPECT_EQ(squares[i]->text(), QString::number(i + 1));
    const bool answered = i == 0 || i == 5 || i == 11;
    EXPECT_EQ(squares[i]->accessibleName(),
              QString::fromUtf8("第%1题，%2").arg(i + 1).arg(QString::fromUtf8(answered ? "已答" : "未答")));
  }
  // Row 1, column 0 for the sixth question; the content covers three rows.
  EXPECT_EQ(squares[5]->x(), squares[0]->x());
  EXPECT_GT(squares[5]->y(), squares[0]->y());
  save("answer-card-view.png");

  QTest::mouseClick(squares[7], Qt::LeftButton);
  EXPECT_EQ(pager->shown, (std::vector<std::int64_t>{7})) << "a tap on a square goes back to that question";
}

TEST_F(AnswerCardViewTest, AcceptedSubmissionLaysTheResultPageOverTheCard) {
  installPaper("E1", 4);
  auto& user = QZUserManager::sharedInstence();
  user.setDisplayName(std::string("张三"));
  user.setPhoneNum(std::string("13800000000"));
  user.setOrganization(std::string("质检部"));
  auto card = open(4, {1, 2});
  EXPECT_EQ(view->resultPage(), nullptr);
  card->tapSubmit();
  ASSERT_TRUE(presenter().press(1));
  ASSERT_TRUE(runUntil([&] { return card->isShowResultView(); }));
  QCoreApplication::processEvents();
  ASSERT_NE(view->resultPage(), nullptr);
  EXPECT_TRUE(view->resultPage()->isVisible());
  EXPECT_EQ(view->resultPage()->geometry(), view->rect()) << "over the whole card";
  auto* score = view->resultPage()->findChild<QLabel*>("scoreLabel");
  ASSERT_NE(score, nullptr);
  EXPECT_EQ(score->accessibleName(), QString::fromUtf8("您的客观题成绩为 10 分"));
  auto* name = view->resultPage()->findChild<QLabel*>("candidateLine0");
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), QString::fromUtf8("姓    名：张三"));
  save("answer-card-result-view.png");
}

}  // namespace
}  // namespace quizdeck::qt
