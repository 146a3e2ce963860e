#pragma once
// The answer card (navigation title "答题卡"): every question of the paper
// as a numbered square, answered ones selected (green), a way back to one
// question or to the unanswered ones, and the submission of the whole paper
// after a confirmation. On acceptance it turns into the result page
// (QZSubmitSuccessView) with the objective score computed on the device.
//
// Opened by the question pager from its answer-card button, by the pager at
// time-out (time-out mode: the card can only submit or leave) and by the exam
// list when an exam in progress is resumed. The pager is its delegate.
//
// Model for the shell, in points for a screen of `screenWidth` x
// `screenHeight` (setScreenSize; the whole screen, navigation bar included,
// as the layout below counts it):
//  - right bar button: "未答题(%ld)" with `count`, yellow RGB (244, 255, 60)
//    (alpha 0.6 when pressed), the bracketed part from the fourth character
//    on in the system font of 12 points, title inset 10 points to the right;
//    removed once the answers were accepted;
//  - left bar button: the theme image "naviBar/btn_back_normal", no title;
//  - background grey (white level 240/255);
//  - header band: `headerText` black in the theme's title font, wrapped by
//    characters 10 points in from both sides, on RGB (206, 234, 224),
//    `headerHeight` high; then the exam name on a line `nameLineHeight` high;
//  - grid: `gridFrame` (a scroll view) between the name line and the submit
//    bar; `cells()` squares inside it; content height `gridContentHeight()`;
//  - submit bar "交卷" at `submitFrame` in the theme's navigation-bar colour.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/QZExam.h"
#include "core/QZQuestion.h"
#include "exam/QZFrame.h"
#include "exam/QZSubmitSuccessView.h"
#include "gateway/KELRequestError.h"
#include "uikit/Color.h"
#include "uikit/OAKTemplateViewController.h"
#include "uikit/QZActionSheet.h"

namespace quizdeck {

// Implemented by the question pager.
class QZExamAnswerViewControllerDelegate {
 public:
  QZExamAnswerViewControllerDelegate() = default;
  QZExamAnswerViewControllerDelegate(const QZExamAnswerViewControllerDelegate&) = delete;
  QZExamAnswerViewControllerDelegate& operator=(const QZExamAnswerViewControllerDelegate&) = delete;
  virtual ~QZExamAnswerViewControllerDelegate() = default;
  // Leave the unanswered-only mode and show question `index` of the paper.
  virtual void showQuestionAtIndex(std::int64_t index) = 0;
  // Page only through the questions that are unanswered now.
  virtual void showUnAnsweredQuestions() = 0;
};

class QZExamAnswerViewController final : public OAKTemplateViewController, public QZActionSheetDelegate {
 public:
  static constexpr const char* kTitle = "答题卡";
  static constexpr const char* kResultTitle = "最终结果";
  static constexpr const char* kHeaderText =
      "绿色图标为已答题题号，白色图标为未答题题号。如想开始答剩余未答题请点击右上角的未答题按钮答剩余未答题。";
  static constexpr const char* kSubmitTitle = "交卷";
  static constexpr const char* kConfirmTitle = "答案提交后不能修改，确定提交?";
  static constexpr const char* kSubmitButton = "提交答案";
  static constexpr const char* kContinueButton = "继续答题";
  static constexpr const char* kCancelButton = "取消";
  static constexpr const char* kSubmitting = "提交中...";
  static constexpr const char* kNoUnanswered = "当前没有未答题";
  static constexpr const char* kDuplicate = "重复提交";
  static constexpr const char* kSubmitFailed = "网络异常，提交失败";
  static constexpr const char* kBackImage = "naviBar/btn_back_normal";
  static constexpr const char* kBackLabel = "返回";
  static constexpr const char* kNotAnsweredImage = "question/sheet_bg_notanswer";
  static constexpr const char* kAnsweredImage = "question/sheet_bg_haveanswer";
  static constexpr Color kUnansweredTitleColor = Color::rgb(244, 255, 60);
  static constexpr Color kHeaderColor = Color::rgb(206, 234, 224);
  static constexpr Color kBackgroundColor = Color::white(240.0 / 255);
  static constexpr double kNameLineHeight = 60;
  static constexpr double kSubmitHeight = 48;
  static constexpr int kColumns = 5;

  // One square of the grid: question `index` (paper order) titled with its
  // `sequence`; `answered` draws it selected; `enabled` is false once it was
  // tapped in time-out mode. `frame` is inside the grid's scroll content.
  struct Cell {
    std::int64_t index = 0;
    std::string title;
    bool answered = false;
    bool enabled = true;
    QZFrame frame;
  };

  QZExamAnswerViewController();
  ~QZExamAnswerViewController() override;

  // Stores both, counts the unanswered questions, builds the bar buttons
  // and the grid.
  void setExam(const QZExam& exam, const std::vector<QZQuestion>& questions);
  void setIsTimeOut(bool isTimeOut);
  void setPopToRoot(bool popToRoot) { popToRoot_ = popToRoot; }
  void setIndex(std::int64_t index) { index_ = index; }
  // Not owned; the card calls it only while it lives.
  void setDelegate(std::weak_ptr<QZExamAnswerViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  // The size of the whole screen in points (default 375 x 667).
  void setScreenSize(double width, double height);

  const QZExam& exam() const { return exam_; }
  const std::vector<QZQuestion>& questions() const { return questions_; }
  std::int64_t count() const { return count_; }
  std::int64_t index() const { return index_; }
  bool popToRoot() const { return popToRoot_; }
  bool isTimeOut() const { return isTimeOut_; }
  bool isShowResultView() const { return submitSuccessView_.has_value(); }
  const std::optional<QZSubmitSuccessView>& submitSuccessView() const { return submitSuccessView_; }

  // The right button's text, "未答题(%ld)"; empty once it was removed.
  std::string unansweredTitle() const;
  const std::string& headerText() const { return headerText_; }
  double headerHeight() const;
  std::string examName() const { return exam_.examname.value_or(""); }
  QZFrame gridFrame() const;
  QZFrame submitFrame() const;
  const std::vector<Cell>& cells() const { return cells_; }
  double gridContentHeight() const;
  std::optional<Color> submitColor() const;

  // The user's actions.
  void tapQuestion(std::int64_t index);
  void tapUnanswered();
  void tapSubmit();
  void tapBack();
  // The submission itself (after the confirmation).
  void submitAnswer();
  // Shows the score on the result page.
  void setScore(const std::string& score);
  // The confirmation sheet's choice: 1 "提交答案" submits, 0 "继续答题"
  // only closes it.
  void actionSheets(QZActionSheet& sheet, std::int64_t buttonIndex) override;
  // Observer of the clock's time-out.
  void timeout(const std::string& examId);

 protected:
  void viewDidLoad() override;

 private:
  void rebuild();
  void submitted();
  void failed(const KELRequestError& error);
  void leaveToTab(std::size_t tab);
  std::shared_ptr<QZExamAnswerViewControllerDelegate> delegate() const { return delegate_.lock(); }

  QZExam exam_;
  std::vector<QZQuestion> questions_;
  std::int64_t count_ = 0;
  std::int64_t index_ = 0;
  bool popToRoot_ = false;
  bool isTimeOut_ = false;
  bool submitting_ = false;
  double screenWidth_ = 375;
  double screenHeight_ = 667;
  std::string headerText_ = kHeaderText;
  std::vector<Cell> cells_;
  std::weak_ptr<QZExamAnswerViewControllerDelegate> delegate_;
  std::optional<QZSubmitSuccessView> submitSuccessView_;
};

}  // namespace quizdeck
