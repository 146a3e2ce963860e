/*
 * Holds the answer card's state and layout model and turns taps into navigation or a submission.
 * setExam and setScreenSize feed rebuild, which lays out the grid cells. tapSubmit confirms
 * through a sheet, and submitAnswer sends the paper, whose answer reaches submitted or failed.
 * Once setScore has created the result view, isShowResultView blocks taps on questions, unanswered
 * and submit. After that, back leaves to a tab.
 */
#include "exam/QZExamAnswerViewController.h"

#include <cmath>

#include "core/QZHTTPEngine.h"
#include "core/Utility.h"
#include "exam/QZExamNotifications.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "store/QZFileManager.h"
#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {

namespace {
// A question counts as answered only when its cooked answer is non-empty; an answer that is
// present but empty after cooking stays unanswered.
bool isAnswered(const QZQuestion& question) {
  return question.answer.has_value() && !Utility::cookAnswer(question.answer).empty();
}
}  // namespace

QZExamAnswerViewController::QZExamAnswerViewController() {
  setTitle(kTitle);
  setHidesBottomBarWhenPushed(true);
  events::observe<events::ExamTimedOut>(platform::notificationCenter(), this,
                                        [this](const events::ExamTimedOut& event) { timeout(event.examId); });
}

QZExamAnswerViewController::~QZExamAnswerViewController() {
  if (platform::isInstalled()) events::stopObserving(platform::notificationCenter(), this);
}

void QZExamAnswerViewController::viewDidLoad() {
  OAKBarButtonItem back;
  back.imageName = kBackImage;
  back.image = OAKThemeManager::themeImage(kBackImage);
  back.accessibilityLabel = kBackLabel;  // an image-only button: named for assistive technology
  back.action = [this] { tapBack(); };
  setLeftBarButtonItem(back);
}

void QZExamAnswerViewController::setExam(const QZExam& exam, const std::vector<QZQuestion>& questions) {
  exam_ = exam;
  questions_ = questions;
  count_ = 0;
  for (const auto& question : questions_) {
    if (!isAnswered(question)) ++count_;
  }
  OAKBarButtonItem unanswered;
  unanswered.title = unansweredTitle();
  unanswered.action = [this] { tapUnanswered(); };
  setRightBarButtonItem(unanswered);
  rebuild();
}

void QZExamAnswerViewController::setIsTimeOut(bool isTimeOut) {
  isTimeOut_ = isTimeOut;
  notifyChanged();
}

void QZExamAnswerViewController::setScreenSize(double width, double height) {
  screenWidth_ = width;
  screenHeight_ = height;
  rebuild();
  if (submitSuccessView_) {
    const std::string score = submitSuccessView_->scoreText;
    // The result view is sized for the screen, so it is made anew here and keeps the score text it
    // already showed.
    submitSuccessView_ = QZSubmitSuccessView::make(exam_.shieldResult, width, height);
    submitSuccessView_->scoreText = score;
  }
  notifyChanged();
}

std::string QZExamAnswerViewController::unansweredTitle() const {
  if (isShowResultView()) return {};
  return "未答题(" + std::to_string(count_) + ")";
}

double QZExamAnswerViewController::headerHeight() const {
  const double fontSize = OAKThemeManager::fontForTextTitle().value_or(Font{15}).pointSize;
  // Falls back to 15 points without a theme font; the text wraps 20 points narrower than the
  // screen and gets 20 points of padding.
  return platform::textMetrics().heightForText(headerText_, screenWidth_ - 20, fontSize) + 20;
}

QZFrame QZExamAnswerViewController::submitFrame() const {
  return {0, screenHeight_ - 64 - kSubmitHeight, screenWidth_, kSubmitHeight};
}

QZFrame QZExamAnswerViewController::gridFrame() const {
  const double top = headerHeight() + kNameLineHeight;
  return {0, top, screenWidth_, std::max(0.0, submitFrame().y - top)};
}

double QZExamAnswerViewController::gridContentHeight() const {
  const double side = (screenWidth_ - 20) / kColumns;
  const auto rows = (static_cast<std::int64_t>(questions_.size()) + kColumns - 1) / kColumns;
  // At the default width, side = (375 - 20) / 5 = 71; 12 questions make 3 rows, so the height is 3
  // * 71 + 10 = 223.
  return static_cast<double>(rows) * side + 10;
}

std::optional<Color> QZExamAnswerViewController::submitColor() const {
  return OAKThemeManager::colorForNaviBarBarTint();
}

void QZExamAnswerViewController::rebuild() {
  const double side = (screenWidth_ - 20) / kColumns;
  std::vector<Cell> cells;
  cells.reserve(questions_.size());
  for (std::size_t i = 0; i < questions_.size(); ++i) {
    Cell cell;
    cell.index = static_cast<std::int64_t>(i);
    cell.title = questions_[i].sequence.value_or("");
    cell.answered = isAnswered(questions_[i]);
    // A square disabled by a time-out tap stays disabled across rebuilds, matched by position.
    if (i < cells_.size()) cell.enabled = cells_[i].enabled;
    const auto column = static_cast<double>(i % kColumns);
    const auto row = static_cast<double>(i / kColumns);
    // Squares are 0.5 smaller than their pitch to leave a seam. At the default width, question 7
    // sits in column 2, row 1, at (152, 71), 70.5 on a side.
    cell.frame = {10 + side * column, side * row, side - 0.5, side - 0.5};
    cells.push_back(std::move(cell));
  }
  cells_ = std::move(cells);
  notifyChanged();
}

void QZExamAnswerViewController::tapQuestion(std::int64_t index) {
  if (index < 0 || index >= static_cast<std::int64_t>(cells_.size())) return;
  auto& cell = cells_[static_cast<std::size_t>(index)];
  if (!cell.enabled || isShowResultView()) return;
  auto delegate = this->delegate();
  // With no time-out and a live pager, the card returns to that question. Otherwise the tap only
  // disables the square.
  if (!isTimeOut_ && delegate) {
    auto self = shared_from_this();  // popping releases the card
    delegate->showQuestionAtIndex(index);
    if (auto* nav = navigationController()) nav->popViewController(true);
    return;
  }
  cell.enabled = false;
  notifyChanged();
}

void QZExamAnswerViewController::tapUnanswered() {
  if (isShowResultView()) return;
  // The message that nothing is unanswered shows even in time-out mode; past it, time-out mode
  // ignores the tap.
  if (count_ < 1) {
    platform::presenter().showSuccess(kNoUnanswered);
    return;
  }
  if (isTimeOut_) return;
  auto self = shared_from_this();
  if (auto delegate = this->delegate()) delegate->showUnAnsweredQuestions();
  if (auto* nav = navigationController()) nav->popViewController(true);
}

void QZExamAnswerViewController::tapSubmit() {
  // One submission at a time, and none once the answers were accepted.
  if (submitting_ || isShowResultView()) return;
  // The sheet's callback holds the card weakly, so a card closed meanwhile submits nothing.
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  if (isTimeOut_) {
    // In time-out mode the system sheet offers only submitting (index 0) and cancel; continuing to
    // answer is not offered.
    platform::presenter().showActionSheet(kConfirmTitle, {kSubmitButton}, kCancelButton, [weak](int index) {
      auto self = std::static_pointer_cast<QZExamAnswerViewController>(weak.lock());
      if (self && index == 0) self->submitAnswer();
    });
    return;
  }
  const std::string title =
      count_ < 1 ? std::string(kConfirmTitle)
                 : "您还有" + std::to_string(count_) + "题未答，答案提交后不能修改，确定提交?";
  // The application's sheet: "继续答题" (index 0) in its list, the
  // prominent bottom button "提交答案" (index 1).
  auto self = std::static_pointer_cast<QZExamAnswerViewController>(shared_from_this());
  // The sheet gets the card as a weak delegate and reports the choice through actionSheets.
  auto sheet = std::make_shared<QZActionSheet>(title, std::weak_ptr<QZActionSheetDelegate>(self), kSubmitButton,
                                               std::vector<std::string>{kContinueButton});
  sheet->show();
}

void QZExamAnswerViewController::actionSheets(QZActionSheet&, std::int64_t buttonIndex) {
  if (buttonIndex == 1) submitAnswer();
}

void QZExamAnswerViewController::submitAnswer() {
  if (submitting_ || isShowResultView()) return;
  // Set before the request and cleared in both callbacks, it blocks a second submission while one
  // is in flight.
  submitting_ = true;
  platform::presenter().showProgress(kSubmitting);
  // The objective score is computed once from the local answers. It is both sent with the paper
  // and shown on the result page.
  const std::string score = Utility::getObjScore(questions_);
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  auto self = [weak] { return std::static_pointer_cast<QZExamAnswerViewController>(weak.lock()); };
  QZHTTPEngine::sharedInstence().submitExam(
      exam_.examid, exam_.paperid, questions_, score,
      [self, score](const std::string&) {
        if (auto card = self()) {
          card->submitting_ = false;
          // setScore creates the result view, which from then on blocks further taps and
          // submissions.
          card->setScore(score);
          card->submitted();
        }
      },
      [self](const KELRequestError& error) {
        if (auto card = self()) {
          card->submitting_ = false;
          card->failed(error);
        }
      });
}

void QZExamAnswerViewController::submitted() {
  popToRoot_ = true;
  setTitle(kResultTitle);
  setRightBarButtonItem(std::nullopt);
  platform::presenter().dismissProgress();
  if (exam_.examid) QZFileManager::sharedInstence().deleteFileWithExamId(*exam_.examid);
  notifyChanged();
  events::post(platform::notificationCenter(), events::ExamSubmitted{});
}

void QZExamAnswerViewController::failed(const KELRequestError& error) {
  // An already submitted paper is treated as done: the card leaves to the first tab and announces
  // the submission as a success would.
  if (error.messageCode == requestcode::kAlreadySubmitted) {
    platform::presenter().showError(kDuplicate);
    leaveToTab(0);
    events::post(platform::notificationCenter(), events::ExamSubmitted{});
    return;
  }
  // Any other failure leaves the card as it was. The caller already cleared submitting_, so the
  // candidate can submit again.
  log::debug("submission failed: {} {}", error.messageCode, error.message);
  platform::presenter().showError(kSubmitFailed);
}

void QZExamAnswerViewController::setScore(const std::string& score) {
  if (!submitSuccessView_) submitSuccessView_ = QZSubmitSuccessView::make(exam_.shieldResult, screenWidth_, screenHeight_);
  submitSuccessView_->setScore(score);
  notifyChanged();
}

void QZExamAnswerViewController::leaveToTab(std::size_t tab) {
  // This reference keeps the card alive through the pop below.
  auto self = shared_from_this();
  auto* nav = navigationController();
  if (auto* tabs = tabBarController()) tabs->setSelectedIndex(tab);
  if (nav) nav->popToRootViewController(true);
}

void QZExamAnswerViewController::tapBack() {
  auto self = shared_from_this();
  const bool timeOut = isTimeOut_;
  if (popToRoot_ || isShowResultView()) {
    // From the result page, back goes to tab 1. Marked popToRoot without a result, it goes to tab
    // 0; otherwise it returns to the pager at index_.
    leaveToTab(isShowResultView() ? 1 : 0);
  } else if (auto delegate = this->delegate()) {
    delegate->showQuestionAtIndex(index_);
    if (auto* nav = navigationController()) nav->popViewController(true);
  }
  if (timeOut) events::post(platform::notificationCenter(), events::ExamSubmitted{});
}

void QZExamAnswerViewController::timeout(const std::string& examId) {
  // Only the time-out of this exam counts; with no exam id nothing is marked.
  if (exam_.examid && examId == *exam_.examid) popToRoot_ = true;
}

}  // namespace quizdeck
