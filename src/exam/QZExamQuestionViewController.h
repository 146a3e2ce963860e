#pragma once
// The question pager: the screen on which an exam is answered, offline. One
// page per question (QZQuestionCell, the package's HTML page in a web view),
// paged sideways or stepped with "上一题"/"下一题" (QZStepView). When a page
// is left its answer is read through the page's script and stored in the
// exam database with a time stamp; when a page is shown it gets its stored
// answer back. The exam clock sits in the title place; the answer card opens
// from the right bar button, and at time-out.
//
// Saving. The answer of the page being left is captured on every change of
// page (scroll or step), on "下一题" on the last page, when the answer card is
// opened, at time-out, when the application goes to the background or is
// about to terminate, and every 60 seconds while the pager is shown, so at
// most a minute of answering is lost when the process dies. The web view
// answers asynchronously: the reply is stored for the question whose page was
// left, whatever moved since; a page that has not finished loading is not
// asked and nothing is stored for it. A reply whose store failed is kept in
// memory (it is submitted) and the candidate is told it was not saved.
//
// Model for the shell, in points (screen width `pageWidth()`):
//  - pager: `pageCount()` pages, each one screen wide, paging by whole pages,
//    no scroll indicators; the shell places `cells()` (at most three live
//    pages: the current one and its neighbours, the next one loaded before it
//    is needed) at x = page × pageWidth, scrolls to `contentOffset()` when it
//    changes (animated when `lastScrollAnimated()`), and reports every scroll
//    movement to scrollViewDidScroll();
//  - left bar: the number label `numberLabel()` (no back control); right bar:
//    the answer-card button " 答题卡" (images
//    "naviBar/navigationbar_btn_sheet_normal"/"…_press", title white, RGB
//    0.608/0.804/0.733 when pressed); title place: the exam clock;
//  - `stepView()` in a 44-point bar at the bottom;
//  - the navigation bar is `kUnansweredBarColor` in the unanswered-only mode,
//    otherwise (and whenever the screen disappears) the theme's colour.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/QZExam.h"
#include "core/QZQuestion.h"
#include "exam/QZClockView.h"
#include "exam/QZExamAnswerViewController.h"
#include "exam/QZQuestionCell.h"
#include "exam/QZStepView.h"
#include "platform/MainLoop.h"
#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/OAKTemplateViewController.h"

namespace quizdeck {

class QZExamQuestionViewController final : public OAKTemplateViewController,
                                           public QZExamAnswerViewControllerDelegate,
                                           public QZStepViewDelegate {
 public:
  static constexpr const char* kTitle = "考试";
  static constexpr const char* kAnswerCardTitle = " 答题卡";
  static constexpr const char* kAnswerCardImage = "naviBar/navigationbar_btn_sheet_normal";
  static constexpr const char* kAnswerCardImagePressed = "naviBar/navigationbar_btn_sheet_press";
  static constexpr Color kAnswerCardPressedColor = Color{0.608, 0.804, 0.733, 1};
  static constexpr Color kUnansweredBarColor = Color{0.294, 0.22, 0.078, 1};
  static constexpr Color kRemainingColor = Color{0.531, 0.378, 0.123, 1};
  static constexpr const char* kLastQuestion = "当前已经是最后一题";
  static constexpr const char* kAllAnsweredNotice =
      "您已经完成所有题目，请点击右上角“答题卡按钮”进入答题卡界面提交试卷";
  static constexpr const char* kAllAnsweredButton = "确定";
  static constexpr const char* kTimeLess30s = "时间已少于30秒,请尽快答题,否则强行交卷";
  static constexpr const char* kSaveFailed = "答案保存失败,请勿退出考试";
  static constexpr const char* kQuestionsUnreadable = "读取试题失败,请返回后重试";
  // The pager saves the page on screen this often while it is shown.
  static constexpr double kSaveInterval = 60;
  // How long leaving for the answer card waits for the page's answer.
  static constexpr double kCaptureWait = 1;
  static constexpr int kLivePages = 3;

  // The number label: `number` (p + 1) in the 20-point system font, then
  // `rest` ("/n", or "/余k" in the unanswered-only mode) in `restFont` and
  // `restColor`. `spoken` is what a screen reader reads: "第3题，共20题",
  // or "第1题，余4题未答" in the unanswered-only mode.
  struct NumberLabel {
    std::string number;
    std::string rest;
    Font numberFont{20};
    std::optional<Font> restFont;
    std::optional<Color> restColor;
    std::string spoken;
    std::string text() const { return number + rest; }
  };

  QZExamQuestionViewController();
  ~QZExamQuestionViewController() override;

  // Sets the exam, loads the questions (copying them from the package into
  // the database on first entry), shows the first page and sets the clock.
  void setExam(const QZExam& exam);
  // The width of the screen (one page) and its height, in points.
  void setScreenSize(double width, double height);

  const QZExam& exam() const { return exam_; }
  const std::vector<std::shared_ptr<QZQuestion>>& questions() const { return questions_; }
  // The list currently shown: the unanswered ones in that mode, else all.
  const std::vector<std::shared_ptr<QZQuestion>>& currentList() const;
  std::int64_t questionIndex() const { return questionIndex_; }
  bool showUnquestions() const { return showUnquestions_; }
  const std::vector<std::shared_ptr<QZQuestion>>& unQuestions() const { return unQuestions_; }
  const std::set<std::int64_t>& answeredQuestions() const { return answeredQuestions_; }
  bool alertShown() const { return alert_; }
  const NumberLabel& numberLabel() const { return numberLabel_; }
  QZStepView& stepView() { return stepView_; }
  const QZStepView& stepView() const { return stepView_; }
  // The live pages, each with its `page` position (-1: not placed).
  const std::vector<std::shared_ptr<QZQuestionCell>>& cells() const { return cells_; }
  // The live page at `page`, or null.
  std::shared_ptr<QZQuestionCell> cellForPage(std::int64_t page) const;
  std::int64_t pageCount() const { return static_cast<std::int64_t>(currentList().size()); }
  double pageWidth() const { return pageWidth_; }
  double contentOffset() const { return contentOffset_; }
  bool lastScrollAnimated() const { return lastScrollAnimated_; }
  // The exam clock in the title place (frame 0, 0, 100, 23).
  QZClockView& clockView() { return *clockView_; }
  const QZClockView& clockView() const { return *clockView_; }
  // The remaining seconds last handed to the clock.
  double remainingSeconds() const { return remainingSeconds_; }
  // Answers asked of the pages and not yet replied. The shell lets its loop
  // run until this is 0 (for a moment at most) before the process exits.
  std::size_t pendingCaptures() const;

  // The user's actions and the shell's reports.
  void scrollViewDidScroll(double offset);
  void scrollToPage(std::int64_t page, bool animated);
  void stepViewClickedPreStep() override;
  void stepViewClickedNextStep() override;
  void answerButtonClicked();

  // From the answer card.
  void showUnAnsweredQuestions() override;
  void showQuestionAtIndex(std::int64_t index) override;

  // Moves to `index` of the current list, capturing the page being left.
  void setQuestionIndex(std::int64_t index);
  // Captures the page on screen without moving.
  void saveAnswer();
  // Recomputes the remaining time and hands it to the clock.
  void resetClockView();
  // The clock's notifications, for this pager's exam only.
  void timeLess30s(const std::string& examId);
  void timeout(const std::string& examId);

 protected:
  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewWillDisappear() override;

 private:
  using Then = std::function<void()>;
  // Asks the page at `questionIndex_` for its answer and stores it; `then`
  // runs once the reply was handled (at once when the page could not be
  // asked; after kCaptureWait at the latest when `waitAtMost`).
  // `leaving`: the page is being left, so the unanswered-only mode's
  // bookkeeping follows the reply.
  void capture(bool leaving, Then then = {}, bool waitAtMost = false);
  void captured(const std::optional<std::string>& answer, bool unansweredMode, std::uint64_t mode,
                std::int64_t position);
  void moveTo(std::int64_t index, Then then, bool waitAtMost);
  void updateUIWithIndex(std::int64_t index);
  void layoutCells();
  void getQuestions();
  void openAnswerCard(bool timeOut);
  void setBarColor(bool unansweredMode);
  void observe();
  // Every message of the pager goes to the presenter through here.
  static void showError(const char* text);
  std::shared_ptr<QZExamQuestionViewController> self();

  QZExam exam_;
  std::vector<std::shared_ptr<QZQuestion>> questions_;
  std::vector<std::shared_ptr<QZQuestion>> unQuestions_;
  std::set<std::int64_t> answeredQuestions_;
  bool showUnquestions_ = false;
  std::uint64_t mode_ = 0;  // changes with every switch of mode
  std::int64_t questionIndex_ = 0;
  bool alert_ = false;
  bool openingCard_ = false;
  bool cardTimeOut_ = false;
  std::unique_ptr<platform::Timer> captureWait_;
  NumberLabel numberLabel_;
  QZStepView stepView_;
  std::vector<std::shared_ptr<QZQuestionCell>> cells_;
  double pageWidth_ = 375;
  double screenHeight_ = 667;
  double contentOffset_ = 0;
  bool lastScrollAnimated_ = false;
  double remainingSeconds_ = 0;
  std::unique_ptr<platform::Timer> saveTimer_;
  std::unique_ptr<QZClockView> clockView_;
};

}  // namespace quizdeck
