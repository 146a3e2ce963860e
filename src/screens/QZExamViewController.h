#pragma once
// QZExamViewController: the exam list, first tab of the app ("考试"). It shows
// the signed-in user's exams as the exam service delivers them, one row per
// exam (time window, name, state label), and when a row is tapped decides
// what may happen with that exam on this device: open the exam detail
// screen, resume answering (question pager with the answer card on top),
// resubmit answers that never reached the server, start again after the exam
// was begun on another device, or refuse with a message.
//
// Loading: every load starts through a refresh of the table (on becoming
// visible with no rows, on pull-down, on QZNotificationSubmitSuccess and
// QZNotificationSignupSuccess). A successful load replaces the rows; a failed
// one is retried at once until three loads in a row have failed, then the
// table shows "网络异常" over the rows already shown. An empty list shows
// "您没有待参加的考试".
//
// Local data this screen changes, and only in these places: the local start
// time is reset to now (a practice exam in progress whose time ran out), the
// exam's local record is deleted (device-change handlers, re-answer), and the
// paper package files are deleted (accepted resubmission).
//
// Main thread only. Service callbacks hold the screen weakly and change
// nothing visible once it is gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/QZExam.h"
#include "screens/QZExamCell.h"
#include "screens/QZListServices.h"
#include "uikit/OAKPullRefreshTableView.h"
#include "uikit/OAKTemplateViewController.h"

namespace quizdeck {

class QZExamViewController final : public OAKTemplateViewController {
 public:
  static constexpr const char* kEmptyHint = "您没有待参加的考试";
  static constexpr const char* kNetworkHint = "网络异常";
  // The table's height until the shell reports its own: a phone's screen
  // less the navigation and tab bars.
  static constexpr double kDefaultTableHeight = 667 - 64 - 49;
  // The resubmission sheet's message.
  static constexpr const char* kResubmitMessage = "确定重新提交？\n申诉热线：021-55550199";

  explicit QZExamViewController(QZListServices services = QZListServices::live());
  ~QZExamViewController() override;

  // Loads the list (the table's refresh action): asks the service with the
  // table's page number (the reply holds the whole list).
  void getExam();
  // Starts a refresh of the table, which calls getExam().
  void refreshTable();
  // Resubmits the stored answers of the exam whose row was tapped last.
  void submitAnswer();

  // Row selection: all state handling starts here. Out-of-range rows are
  // ignored.
  void tapRow(std::size_t row);

  // The tracking rules (see the source for the table of states).
  // True when the exam's local time is used up; then, for a practice exam
  // (examlib 1) runs `action`, for any other kind refreshes the list and
  // shows "考试已结束". False (and nothing done) while time remains.
  bool isTimeOut(const QZExam& exam, const std::function<void()>& action);
  // True when the exam's end time lies strictly before now.
  bool isOverExamEndTime(const QZExam& exam) const;
  void handleStatusGoingWithExam(const QZExam& exam);
  void handleStatusGoingAndChangedDeviceWithExam(const QZExam& exam);
  void handleStatusNotCommitWithExam(const QZExam& exam);
  void handleStatusNotCommitAndChangedDeviceWithExam(const QZExam& exam);
  void reAnswerExam(const QZExam& exam);

  // The model the shell draws.
  const std::vector<QZExam>& exams() const { return exams_; }
  const std::vector<QZExamCell>& rows() const { return rows_; }
  double heightForRow(std::size_t row) const;
  OAKPullRefreshTableView& examTable() { return *examTable_; }
  const OAKPullRefreshTableView& examTable() const { return *examTable_; }
  std::optional<std::size_t> indexPath() const { return indexPath_; }
  std::int64_t failureCount() const { return failureCount_; }
  std::int64_t page() const { return page_; }

  // The size of the table in points; the rows are laid out in its width. The
  // shell reports its own.
  double screenWidth() const { return screenWidth_; }
  void setTableSize(double width, double height);

 protected:
  void viewWillAppear() override;

 private:
  void reloadTable();
  // Pushes the exam detail screen for `exam` (tab bar hidden).
  void openExamDetail(const QZExam& exam);
  // Puts the question pager on the stack without animation and pushes the
  // answer card over it, so the user lands on the card.
  void resumeExam(const QZExam& exam);
  // Sends the stored answers of `exam`; `accepted` runs after the success
  // notification was posted. A duplicate (10004) shows "重复提交" and runs
  // `duplicate`; every other failure shows "网络异常，提交失败".
  void submitStoredAnswers(const QZExam& exam, const char* progressText, std::function<void()> accepted,
                           std::function<void()> duplicate);

  QZListServices services_;
  std::shared_ptr<OAKPullRefreshTableView> examTable_;
  std::vector<QZExam> exams_;
  std::vector<QZExamCell> rows_;
  std::optional<std::size_t> indexPath_;
  // The exam of the tapped row as it was when tapped: a reload between the
  // tap and the answer to the sheet must not send another exam's answers.
  std::optional<QZExam> tappedExam_;
  std::int64_t page_ = 0;
  std::int64_t failureCount_ = 0;
  std::uint64_t latestRequest_ = 0;
  double screenWidth_ = QZExamCell::kDefaultScreenWidth;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quizdeck
