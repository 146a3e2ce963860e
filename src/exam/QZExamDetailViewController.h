#pragma once
// The exam entry screen ("考试须知"), between the exam list and the question
// pager. It shows the exam's notice and key facts, makes the candidate agree
// to the notice, asks the exam service on which platform the exam is taken,
// downloads the paper package when it is not on the device, and finally
// asks the service to start the exam and opens the question pager. One
// action button (QZProgressButton) drives it all; its state is the screen's:
//
//   5 "请稍等"            platform query running        (entry; tap in 4)
//   3 "已通过PC参与考试"   taken on a PC: nothing to do  (reply "data" "1")
//   4 "获取考试状态失败，请点我重试"  query failed; a tap asks again
//   0 "开始下载试卷"       package absent; a tap downloads ("重新下载" after
//                          a failed download)
//   1 "正在下载试卷"       download running, bar = fraction received
//   2 "我要考试"           package present; a tap starts the exam
//
// A tap with the agreement checkbox off only says "请先阅读注意事项并同意进入
// 考试". A formal exam (examlib 0) entered on this device longer ago than its
// duration is refused with "考试已结束"; practice exams are not. A start the
// service refuses with 10003 (paper reassigned) deletes the package, returns
// to the exam list and makes it reload. While a start call is on its way
// further taps are ignored: a second start would record the entry afresh and
// discard the answers given in the pager the first one opened.
//
// Model for the shell, in points for a screen `screenWidth` x `screenHeight`
// (the whole screen, navigation bar of 64 included):
//  - `rows()` (title left, value right, each its own height); selecting a row
//    only removes the highlight;
//  - table header: `noticeText()` wrapped at width - 20 (10 on each side) in
//    the theme's title font and colour, `noticeHeight()` high;
//  - table footer: the agreement checkbox "我已阅读并同意进入考试" (images
//    "question/test_checkboxes_normal" off / "…_selected" on), `isAccepted()`
//    and `isAcceptEnabled()`; tapAccept() flips it;
//  - `tableFrame()` above the 48-point `startButtonFrame()` at the bottom;
//  - left bar button: image "naviBar/btn_back_normal", no title: back to the
//    root of the navigation stack (the exam list).
// The download and start callbacks hold the screen weakly; the platform
// query keeps it alive until it answered. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/QZExam.h"
#include "exam/QZExamDetailCell.h"
#include "gateway/KELRequestError.h"
#include "uikit/OAKTemplateViewController.h"
#include "uikit/QZProgressButton.h"
#include "uikit/Rect.h"

namespace quizdeck {

class QZExamDetailViewController final : public OAKTemplateViewController, public QZProgressButtonDelegate {
 public:
  static constexpr const char* kTitle = "考试须知";
  static constexpr const char* kBackImage = "naviBar/btn_back_normal";
  static constexpr const char* kBackLabel = "返回";
  static constexpr const char* kAcceptTitle = "我已阅读并同意进入考试";
  static constexpr const char* kAcceptImageOff = "question/test_checkboxes_normal";
  static constexpr const char* kAcceptImageOn = "question/test_checkboxes_selected";
  static constexpr const char* kDefaultNotice =
      "考试须知（涉及到最终结果，请务必阅读）：\n 1、考试过程中如发现无法正常考试，请立即关闭浏览器，并联系服务中心：021-55550100。\n "
      "2、系统每分钟会自动保存答案，在进入考试后，看到的是最终的保存的答案";
  static constexpr const char* kRedownloadTitle = "重新下载";
  static constexpr const char* kNotAccepted = "请先阅读注意事项并同意进入考试";
  static constexpr const char* kExamOver = "考试已结束";
  static constexpr const char* kRecordUnreadable = "读取考试记录失败,请重试";
  static constexpr const char* kCheckNetwork = "请检查手机网络";
  static constexpr const char* kDownloadFailed = "网络异常,请联系管理员";
  static constexpr const char* kPaperReassigned = "试卷已重新指定,请重新下载试卷";
  static constexpr double kStartButtonHeight = 48;

  enum State : std::int64_t { download = 0, downloading = 1, start = 2, onPC = 3, queryFailed = 4, querying = 5 };

  QZExamDetailViewController();
  ~QZExamDetailViewController() override;

  // Enters the screen for `exam` (once): starts the platform query, sets the
  // checkbox from the stored entry time and fills the rows.
  void setExam(const QZExam& exam);
  void setScreenSize(double width, double height);

  const QZExam& exam() const { return exam_; }
  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::string>& values() const { return values_; }
  const std::vector<QZExamDetailCell>& rows() const { return rows_; }
  const std::string& noticeText() const { return notice_; }
  double noticeHeight() const;
  bool isAccepted() const { return accepted_; }
  bool isAcceptEnabled() const { return acceptEnabled_; }
  QZProgressButton& startButton() { return *startButton_; }
  const QZProgressButton& startButton() const { return *startButton_; }
  Rect tableFrame() const;
  Rect startButtonFrame() const;

  // The user's actions.
  void tapAccept();
  void tapBack();
  void progressButtonClicked() override;

  // Asks on which platform the exam is taken (state 5 until it answers).
  void getExamPlatform();

 protected:
  void viewDidLoad() override;

 private:
  void configureButton();
  void downloadPackage();
  void downloadFailed(const KELRequestError& error);
  void startExam();
  void fillRows();
  std::shared_ptr<QZExamDetailViewController> self();

  QZExam exam_;
  std::vector<std::string> titles_;
  std::vector<std::string> values_;
  std::vector<QZExamDetailCell> rows_;
  std::string notice_;
  bool accepted_ = false;
  bool acceptEnabled_ = true;
  bool starting_ = false;  // a start call is on its way
  double screenWidth_ = 375;
  double screenHeight_ = 667;
  std::unique_ptr<QZProgressButton> startButton_;
};

}  // namespace quizdeck
