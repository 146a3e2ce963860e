#pragma once
// The QR sign-up screen ("报名"): it scans a QR code through its TLScanView,
// takes the exam id out of the text and signs the user up for that exam.
//
// Result handler: a code is a sign-up address of one of the organisation's
// servers (scheme, host and port of a configured server) whose last "examid"
// parameter is an exam id (letters, digits, "-" and "_", at most 64). Any
// other text shows "错误的二维码" and scans again 1 s later: a code from a
// poster is outside input, never sent as it stands. A sound code is shown to
// the candidate, who is asked before anything is sent ("报名" signs up;
// "取消", Escape or closing the question scan again). Sign-up reply ("code",
// "data"):
//   "10000"/"0"  "报名成功", QZNotificationSignupSuccess, back one level, first tab
//   "10000"/"1"  the reply's message as progress; the same attempt again 1 s
//                later, at most kMaxPendingRetries times, then kStillPending
//                as an error and the scan starts again
//   "10000"/else and "10001"/"-1" and any other code: the message as an error, scan again
//   "10001"/else nothing shown, scanning stays stopped
//   call failed  "报名失败，请重试", scan again
// A running attempt (with its retries) keeps the screen alive, also after
// the user left it. Camera access denied: the alert "提示" whose "确定" goes
// back. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "gateway/KELRequestError.h"
#include "platform/MainLoop.h"
#include "screens/TLScanView.h"
#include "uikit/OAKTemplateViewController.h"

namespace quizdeck {

class QZQRCodeScanViewController final : public OAKTemplateViewController {
 public:
  // Sends one sign-up request for the exam id; exactly one of the callbacks
  // runs, on the main thread.
  using SignupCall = std::function<void(const std::string& examId, std::function<void(const nlohmann::json&)> success,
                                        std::function<void(const KELRequestError&)> failure)>;

  static constexpr const char* kTitle = "报名";
  static constexpr const char* kBadCode = "错误的二维码";
  static constexpr const char* kSignupSucceeded = "报名成功";
  static constexpr const char* kSignupFailed = "报名失败，请重试";
  static constexpr const char* kCameraAlertTitle = "提示";
  static constexpr const char* kCameraAlertMessage = "请在设备的\"设置-隐私-相机\"中允许访问相机。";
  static constexpr const char* kCameraAlertButton = "确定";
  static constexpr const char* kConfirmTitle = "报名";
  static constexpr const char* kConfirmCancel = "取消";
  static constexpr const char* kConfirmSignup = "报名";
  static constexpr const char* kStillPending = "报名仍在处理中，请稍后在考试列表中查看";
  static constexpr double kRetryDelay = 1.0;
  // How long a sign-up may stay "being processed" (one retry a second).
  static constexpr int kMaxPendingRetries = 30;
  // The size of the scan view (the screen below the navigation bar) until
  // the shell tells it the real one.
  static constexpr double kDefaultWidth = 375;
  static constexpr double kDefaultHeight = 603;

  // Signs up through the exam service client (QZHTTPEngine); codes of the
  // configured servers are accepted.
  QZQRCodeScanViewController();
  // Signs up through `signup` (tests, other transports); codes of the
  // configured servers are accepted.
  explicit QZQRCodeScanViewController(SignupCall signup);
  // Codes are accepted from the servers whose base addresses are `bases`.
  QZQRCodeScanViewController(SignupCall signup, std::vector<std::string> bases);

  // The exam id a scanned text carries, or none when the text is not a
  // sign-up address of one of `bases` with a sound exam id.
  static std::optional<std::string> examIdFromCode(const std::string& text, const std::vector<std::string>& bases);
  ~QZQRCodeScanViewController() override;

  const std::shared_ptr<TLScanView>& scanView() const { return scanView_; }

  // The scan view's handler: see above. true: scan again 1 s later.
  bool handleScanResult(const std::string& text);
  // The question shown for a sound code: "报名考试：<id>" and where it came from.
  static std::string confirmMessage(const std::string& examId, const std::string& text);
  // One sign-up attempt for the exam id.
  void signupWithExamId(const std::string& examId);

  // What the screen tells a person (and a screen reader) it is doing: waiting
  // for a code, signing up, the last result.
  const std::string& statusText() const { return statusText_; }
  bool isSigningUp() const { return signingUp_; }

  static constexpr const char* kWaitingText = "等待扫描二维码";
  static constexpr const char* kSigningUpText = "正在报名…";

 protected:
  void viewDidLoad() override;
  void viewWillAppear() override;
  void viewWillDisappear() override;

 private:
  void showCameraAlert();
  void onSignupReply(const std::string& examId, const nlohmann::json& reply);
  void askBeforeSignup(const std::string& examId, const std::string& text);
  void attemptEnded(bool rescan);
  void setStatus(std::string text);

  SignupCall signup_;
  std::vector<std::string> bases_;
  int pendingRetries_ = 0;
  std::shared_ptr<TLScanView> scanView_;
  std::unique_ptr<platform::Timer> retryTimer_;
  std::string statusText_;
  bool signingUp_ = false;
};

}  // namespace quizdeck
