/*
 * Drives the exam list. Every table refresh calls getExam, whose reply fills exams_, and
 * reloadTable turns exams_ into cell models and table rows indexed alike. A stale reply is dropped
 * by a request counter, and a reply to a closed screen by the weak alive_ token. A tap goes
 * through tapRow, which picks a handler from the exam's status, whether it was begun on another
 * device, and the local time limit checked by isTimeOut. Resubmitting and re-answering share
 * submitStoredAnswers, which posts the submit-success notification this screen observes, so every
 * accepted or duplicate submission reloads the list.
 */
#include "screens/QZExamViewController.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <utility>

#include "core/QZNotifications.h"
#include "core/Utility.h"
#include "exam/QZExamAnswerViewController.h"
#include "exam/QZExamDetailViewController.h"
#include "exam/QZExamNotifications.h"
#include "exam/QZExamQuestionViewController.h"
#include "platform/Platform.h"
#include "screens/QZQRCodeScanViewController.h"
#include "store/QZDatabase.h"
#include "store/QZFileManager.h"
#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

// This is the same notification that submitStoredAnswers posts, so each submission from this
// screen comes back here as a refresh.
constexpr const char* kSubmitSuccess = QZExamNotifications::kSubmitSuccess;
constexpr const char* kSignupSuccess = kQZNotificationSignupSuccess;

constexpr const char* kNotStarted = "考试还未开始，请耐心等待";
constexpr const char* kCompleted = "考试已完成";
constexpr const char* kEnded = "考试已结束";
constexpr const char* kTakenOnComputer = "已使用电脑参加考试，请在电脑上继续答题。";
constexpr const char* kOtherMobileDevice =
    "您已使用其他移动设备参加考试，在原设备上提交答案将保存答题记录，若在本设备上提交将计为0分。";
constexpr const char* kOtherComputer =
    "您已使用PC设备参加考试，在原设备上提交答案将保存答题，若在本设备上参加考试将重新答题。";
constexpr const char* kSubmitting = "提交中...";
constexpr const char* kPleaseWait = "请稍后...";
constexpr const char* kSubmitted = "提交成功";
constexpr const char* kDuplicate = "重复提交";
constexpr const char* kSubmitFailed = "网络异常，提交失败";

// A text read as an integer the way the service's duration is meant: leading
// blanks, an optional sign, then digits up to the first other character
// ("90" → 90, " 45min" → 45, "abc" → 0); saturates instead of overflowing.
std::int64_t integerValue(const std::optional<std::string>& text) {
  if (!text) return 0;
  std::size_t i = 0;
  while (i < text->size() && std::isspace(static_cast<unsigned char>((*text)[i]))) ++i;
  bool negative = false;
  if (i < text->size() && ((*text)[i] == '-' || (*text)[i] == '+')) negative = (*text)[i++] == '-';
  std::int64_t value = 0;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  for (; i < text->size() && std::isdigit(static_cast<unsigned char>((*text)[i])); ++i) {
    const int digit = (*text)[i] - '0';
    // The check comes before the multiplication: value * 10 + digit fits only while value <= (kMax
    // - digit) / 10. With value at kMax / 10, a digit of 7 still fits and a digit of 8 saturates.
    if (value > (kMax - digit) / 10) return negative ? std::numeric_limits<std::int64_t>::min() : kMax;
    value = value * 10 + digit;
  }
  // Negating is in range because value never exceeds kMax here.
  return negative ? -value : value;
}

// An absent device id and an empty one both count as no text. The device handlers read a non-empty
// id as begun on another phone and anything else as begun on a computer.
bool hasText(const std::optional<std::string>& text) { return text && !text->empty(); }

}  // namespace

QZExamViewController::QZExamViewController(QZListServices services) : services_(std::move(services)) {
  setTitle("考试");
  addScanBtn([] { return std::make_shared<QZQRCodeScanViewController>(); });
  failureCount_ = 0;
  // Pull-down refresh only; the list has no pages to load.
  examTable_ = std::make_shared<OAKPullRefreshTableView>(screenWidth_, kDefaultTableHeight, 1);
  examTable_->setAutoLoading(false);
  if (auto tint = OAKThemeManager::colorForTextDetail()) examTable_->setTintColor(*tint);
  // Every pull-down, and every refreshTable() call, reaches getExam through this action.
  examTable_->addTarget(alive_, OAKPullRefreshTableView::RefreshAction{[this] { getExam(); }});
  examTable_->didSelectRow = [this](std::size_t row) { tapRow(row); };
  auto& center = platform::notificationCenter();
  // Both observers are removed by this pointer in the destructor.
  center.addObserver(this, kSubmitSuccess, [this](const platform::Notification&) { refreshTable(); });
  center.addObserver(this, kSignupSuccess, [this](const platform::Notification&) { refreshTable(); });
}

QZExamViewController::~QZExamViewController() {
  *alive_ = false;
  // This is guarded so that a teardown after the platform is gone does not reach for a
  // notification center that is no longer there.
  if (platform::isInstalled() && platform::current().notificationCenter)
    platform::notificationCenter().removeObserver(this);
}

void QZExamViewController::viewWillAppear() {
  // Only an empty list loads on appearing. Once rows exist, new data comes only from a pull-down
  // or a notification.
  if (exams_.empty()) refreshTable();
}

void QZExamViewController::refreshTable() { examTable_->refresh(); }

void QZExamViewController::getExam() {
  std::weak_ptr<bool> alive = alive_;
  // Two refreshes may overlap (a pull-down, then a notification): only the
  // reply to the latest request counts, or the rows would be listed twice.
  const std::uint64_t request = ++latestRequest_;
  services_.getExamListAtPage(
      static_cast<int>(examTable_->page()),
      [this, alive, request](const std::vector<QZExam>& list) {
        // A reply to a closed screen or to an older request is ignored.
        if (alive.expired() || request != latestRequest_) return;
        // A refresh replaces the rows, while any other load would append to them.
        if (examTable_->isRefreshing()) exams_.clear();
        exams_.insert(exams_.end(), list.begin(), list.end());
        if (exams_.empty()) examTable_->showHint(kEmptyHint);
        reloadTable();
        examTable_->finishLoading();
        // A success ends the failure streak, so later failures count from zero again.
        failureCount_ = 0;
        notifyChanged();
      },
      [this, alive, request](const KELRequestError& error) {
        if (alive.expired() || request != latestRequest_) return;
        log::debug("exam list: load failed ({}): {}", error.messageCode, error.message);
        // Failures count in a row. The first and second retry at once with a fresh request number.
        // The third shows kNetworkHint and stops, leaving the rows already shown in place.
        ++failureCount_;
        if (failureCount_ >= 3) {
          examTable_->showHint(kNetworkHint);
          examTable_->finishLoading();
          reloadTable();
          notifyChanged();
        } else {
          getExam();
        }
      });
}

void QZExamViewController::reloadTable() {
  // Cells and table rows are built in the same order, so table row i, rows_[i] and exams_[i] are
  // the same exam. A missing examid gives an empty row key.
  rows_.clear();
  rows_.reserve(exams_.size());
  std::vector<OAKTableRow> tableRows;
  tableRows.reserve(exams_.size());
  for (std::size_t i = 0; i < exams_.size(); ++i) {
    const QZExamCell& cell = rows_.emplace_back(exams_[i]);
    tableRows.push_back({cell.nameText, cell.dateText, cell.stateText, cell.stateTextColor, heightForRow(i),
                         exams_[i].examid.value_or("")});
  }
  examTable_->setRows(std::move(tableRows));
}

double QZExamViewController::heightForRow(std::size_t row) const {
  // A row out of range gets height 0 instead of failing.
  if (row >= exams_.size()) return 0;
  return QZExamCell::heightForExamCellWithName(exams_[row].examname.value_or(""), screenWidth_);
}

void QZExamViewController::setTableSize(double width, double height) {
  // Zero or negative sizes are ignored entirely.
  if (width <= 0 || height <= 0) return;
  examTable_->setSize(width, height);
  // Row heights depend only on the width, so the rows are laid out again only when the width
  // changes.
  if (width == screenWidth_) return;
  screenWidth_ = width;
  reloadTable();
  notifyChanged();
}

// The states of an exam as the service reports them:
//   0 open, not begun       1 in progress        2 answers not accepted yet
//   3 not yet open          4, 5 sign-up pending / refused
//   6 completed             7 ended without an attempt
void QZExamViewController::tapRow(std::size_t row) {
  // indexPath_ is recorded even for an out-of-range row. submitAnswer reads it only when
  // tappedExam_ is empty, and checks the range again.
  indexPath_ = row;
  if (row >= exams_.size()) return;
  // The exam is copied, so later reloads of exams_ cannot change what the handlers below act on.
  const QZExam exam = exams_[row];
  tappedExam_ = exam;
  const bool changedDevice = Utility::hasChangedDevice(exam.deviceid);
  // A special exam begun elsewhere belongs to that device while its window
  // is open; a practice exam whose window has closed is taken up here.
  const bool belongsElsewhere = changedDevice && (!isOverExamEndTime(exam) || exam.examlib == 0);
  // With changedDevice true, examlib 0 always belongs elsewhere. Any other examlib belongs
  // elsewhere only until its end time, and after that it is handled as if begun here.
  switch (exam.examStatus) {
    case 0:
      // Status 0: a practice exam opens the detail screen whether or not its time ran out, through
      // the action when it did. Any other kind opens only while time remains; otherwise isTimeOut
      // has already refreshed the list and shown the end message.
      if (!isTimeOut(exam, [this, exam] { openExamDetail(exam); })) openExamDetail(exam);
      break;
    case 1:
      if (belongsElsewhere) {
        handleStatusGoingAndChangedDeviceWithExam(exam);
      } else if (!isTimeOut(exam, [this, exam] {
                   if (exam.examid) QZDatabase::sharedInstence().updateExamTakenTimeForExam(*exam.examid);
                   handleStatusGoingWithExam(exam);
                 })) {
        handleStatusGoingWithExam(exam);
      }
      break;
    case 2:
      if (belongsElsewhere) handleStatusNotCommitAndChangedDeviceWithExam(exam);
      else handleStatusNotCommitWithExam(exam);
      break;
    case 3: platform::presenter().showError(kNotStarted); break;
    case 6: platform::presenter().showError(kCompleted); break;
    case 7: platform::presenter().showError(kEnded); break;
    default: break;  // 4, 5 and unknown states: nothing to do
  }
}

bool QZExamViewController::isTimeOut(const QZExam& exam, const std::function<void()>& action) {
  // elapsed stays 0 when there is no id or no stored start. An absent, zero or non-numeric
  // effecttime gives limit 0, and since 0 < 0 fails, such an exam counts as timed out at once.
  // Example: effecttime "90" started 100 minutes ago gives elapsed 6000 ≥ limit 5400, so it has
  // timed out.
  double elapsed = 0;
  if (exam.examid) {
    if (auto taken = QZDatabase::sharedInstence().getExamTakenDateWithExamId(*exam.examid))
      elapsed = platform::clock().now() - taken->secondsSince1970;
  }
  const double limit = static_cast<double>(integerValue(exam.effecttime)) * 60;
  if (elapsed < limit) return false;
  if (exam.examlib == 1) {
    if (action) action();
  } else {
    refreshTable();
    platform::presenter().showError(kEnded);
  }
  return true;
}

bool QZExamViewController::isOverExamEndTime(const QZExam& exam) const {
  if (!exam.endtime) return false;
  // The comparison is strict, and an exam without an end time is never over.
  return exam.endtime->secondsSince1970 < platform::clock().now();
}

void QZExamViewController::handleStatusGoingWithExam(const QZExam& exam) {
  auto& files = QZFileManager::sharedInstence();
  // Without an id or a stored paper package, the detail screen is the way in. With a package,
  // answering resumes directly.
  if (!exam.examid || !files.pathForExamWithExamId(*exam.examid)) {
    openExamDetail(exam);
    return;
  }
  resumeExam(exam);
}

void QZExamViewController::openExamDetail(const QZExam& exam) {
  auto* navigation = navigationController();
  if (!navigation) return;
  auto detail = std::make_shared<QZExamDetailViewController>();
  detail->setHidesBottomBarWhenPushed(true);
  detail->setExam(exam);
  navigation->pushViewController(detail, true);
}

void QZExamViewController::resumeExam(const QZExam& exam) {
  auto* navigation = navigationController();
  if (!navigation) return;
  // The pager goes under the card without animation, so that closing the
  // card returns to the questions.
  auto pager = std::make_shared<QZExamQuestionViewController>();
  pager->setHidesBottomBarWhenPushed(true);
  pager->setExam(exam);
  // The pager is appended to the current stack without animation, and only the card is then pushed
  // with animation.
  auto stack = navigation->viewControllers();
  stack.push_back(pager);
  navigation->setViewControllers(std::move(stack), false);
  // Questions come from the database first, with the package files as fallback. If neither has
  // any, the list is empty.
  auto questions = QZDatabase::sharedInstence().getQuestionsForExam(exam.examid.value_or(""));
  if (questions.empty())
    questions = QZFileManager::sharedInstence().questionsForExamWithExamId(exam.examid, exam.paperid).value_or(
        std::vector<QZQuestion>{});
  auto card = std::make_shared<QZExamAnswerViewController>();
  card->setExam(exam, questions);
  card->setDelegate(pager);
  card->setIndex(0);
  card->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(card, true);
}

void QZExamViewController::handleStatusGoingAndChangedDeviceWithExam(const QZExam& exam) {
  if (hasText(exam.deviceid)) {
    // Begun on another phone: start afresh on this one.
    QZDatabase::sharedInstence().deleteExam(exam);
    openExamDetail(exam);
  } else {
    platform::presenter().showError(kTakenOnComputer);
  }
}

void QZExamViewController::handleStatusNotCommitWithExam(const QZExam& exam) {
  tappedExam_ = exam;
  std::weak_ptr<bool> alive = alive_;
  platform::presenter().showActionSheet(kResubmitMessage, {"提交"}, "取消", [this, alive](int index) {
    // Only the first button, "提交", submits. Cancel does nothing, and a screen that has closed
    // meanwhile ignores the answer.
    if (alive.expired() || index != 0) return;
    submitAnswer();
  });
}

void QZExamViewController::handleStatusNotCommitAndChangedDeviceWithExam(const QZExam& exam) {
  std::weak_ptr<bool> alive = alive_;
  auto reAnswer = [this, alive, exam](int index) {
    // Both alerts put the acting button second (index 1). "取消" at index 0 does nothing.
    if (alive.expired() || index != 1) return;
    reAnswerExam(exam);
  };
  if (hasText(exam.deviceid)) {
    // Begun on a phone: an examlib 0 exam before its end time restarts here without asking. After
    // its end time, or for any other examlib, the user is asked first.
    if (exam.examlib == 0 && !isOverExamEndTime(exam)) {
      QZDatabase::sharedInstence().deleteExam(exam);
      openExamDetail(exam);
    } else {
      platform::presenter().showAlert("", kOtherMobileDevice, {"取消", "提交"}, 0, reAnswer);
    }
  } else if (exam.examlib == 0) {
    platform::presenter().showError(kTakenOnComputer);
  } else {
    platform::presenter().showAlert("", kOtherComputer, {"取消", "重新答题"}, 0, reAnswer);
  }
}

void QZExamViewController::submitAnswer() {
  // The snapshot taken at the tap is preferred. The row at indexPath_ is used only without a
  // snapshot, and only when still in range.
  std::optional<QZExam> exam = tappedExam_;
  if (!exam && indexPath_ && *indexPath_ < exams_.size()) exam = exams_[*indexPath_];
  if (!exam) return;
  const std::optional<std::string> examId = exam->examid;
  submitStoredAnswers(
      *exam, kSubmitting,
      [examId] {
        // Only the id is captured, not the screen, so the package files are deleted and success is
        // shown even after the screen has closed.
        if (examId) QZFileManager::sharedInstence().deleteFileWithExamId(*examId);
        platform::presenter().showSuccess(kSubmitted);
      },
      [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.expired()) return;
        // A duplicate submission sends the user to the first tab and back to its root screen.
        if (auto* tabs = tabBarController()) tabs->setSelectedIndex(0);
        if (auto* navigation = navigationController()) navigation->popToRootViewController(true);
      });
}

void QZExamViewController::reAnswerExam(const QZExam& exam) {
  submitStoredAnswers(
      exam, kPleaseWait,
      [this, alive = std::weak_ptr<bool>(alive_), exam] {
        // The local record is deleted and the progress dismissed even when the screen is gone;
        // only opening the detail needs the screen. Passing no duplicate action means a duplicate
        // here only shows its message.
        QZDatabase::sharedInstence().deleteExam(exam);
        platform::presenter().dismissProgress();
        if (!alive.expired()) openExamDetail(exam);
      },
      {});
}

void QZExamViewController::submitStoredAnswers(const QZExam& exam, const char* progressText,
                                               std::function<void()> accepted, std::function<void()> duplicate) {
  // Without an id, an empty answer list is sent. objScore is worked out locally from the stored
  // questions.
  const auto questions =
      exam.examid ? QZDatabase::sharedInstence().getQuestionsForExam(*exam.examid) : std::vector<QZQuestion>{};
  const std::string objScore = Utility::getObjScore(questions);
  platform::presenter().showProgress(progressText);
  // The outcome is the server's whatever became of this screen: the
  // notification and the local clean-up do not depend on it.
  services_.submitExam(
      exam.examid, exam.paperid, questions, objScore,
      [accepted = std::move(accepted)](const std::string&) {
        // Posting first makes this screen's observer start refreshTable before the caller's
        // accepted action runs.
        platform::notificationCenter().post(kSubmitSuccess);
        if (accepted) accepted();
      },
      [duplicate = std::move(duplicate)](const KELRequestError& error) {
        // A duplicate is treated as submitted: the notification is posted after the duplicate
        // action.
        if (error.messageCode == requestcode::kAlreadySubmitted) {
          platform::presenter().showError(kDuplicate);
          if (duplicate) duplicate();
          platform::notificationCenter().post(kSubmitSuccess);
        } else {
          log::debug("exam list: submission failed ({}): {}", error.messageCode, error.message);
          // Any other failure only shows the message. Nothing is posted and neither action runs.
          platform::presenter().showError(kSubmitFailed);
        }
      });
}

}  // namespace quizdeck
