#include "screens/QZQRCodeScanViewController.h"

#include "core/QZHTTPEngine.h"
#include "core/QZNotifications.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"

namespace quizdeck {
namespace {

constexpr const char* kExamIdKey = "examid";
constexpr const char* kExamIdPrefix = "examid=";
constexpr const char* kStoppedText = "已停止扫描";

// The reply's values are texts; a number is read as its decimal text.
std::string replyText(const nlohmann::json& reply, const char* key) {
  if (!reply.is_object()) return {};
  auto it = reply.find(key);
  if (it == reply.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

QZQRCodeScanViewController::SignupCall serviceSignup() {
  return [](const std::string& examId, std::function<void(const nlohmann::json&)> success,
            std::function<void(const KELRequestError&)> failure) {
    QZHTTPEngine::sharedInstence().signupWithExamId(examId, std::move(success), std::move(failure));
  };
}

}  // namespace

QZQRCodeScanViewController::QZQRCodeScanViewController() : QZQRCodeScanViewController(serviceSignup()) {}

QZQRCodeScanViewController::QZQRCodeScanViewController(SignupCall signup)
    : signup_(std::move(signup)), scanView_(std::make_shared<TLScanView>(kDefaultWidth, kDefaultHeight)) {
  setTitle(kTitle);
  statusText_ = kWaitingText;
}

QZQRCodeScanViewController::~QZQRCodeScanViewController() = default;

void QZQRCodeScanViewController::viewDidLoad() {
  // The shell may hold the scan view a little longer than the screen.
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  scanView_->setAuthorizationDenied([weak] {
    if (auto self = weak.lock()) static_cast<QZQRCodeScanViewController&>(*self).showCameraAlert();
  });
  scanView_->setScanResult([weak](const std::string& text) {
    auto self = weak.lock();
    return self ? static_cast<QZQRCodeScanViewController&>(*self).handleScanResult(text) : false;
  });
}

void QZQRCodeScanViewController::viewWillAppear() {
  if (!signingUp_) {
    setStatus(kWaitingText);
    scanView_->startSearch();
  }
}

void QZQRCodeScanViewController::viewWillDisappear() { scanView_->invalidate(); }

void QZQRCodeScanViewController::showCameraAlert() {
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  platform::presenter().showAlert(kCameraAlertTitle, kCameraAlertMessage, {kCameraAlertButton}, 0, [weak](int) {
    auto self = weak.lock();
    if (!self) return;
    OAKNavigationController* navigation = self->navigationController();
    if (navigation && navigation->topViewController() == self.get()) navigation->popViewController(true);
  });
}

bool QZQRCodeScanViewController::handleScanResult(const std::string& text) {
  log::debug("二维码扫描结果是:{}", text);
  if (text.find(kExamIdKey) == std::string::npos) {
    platform::presenter().showError(kBadCode);
    setStatus(kBadCode);
    return true;
  }
  const std::size_t at = text.rfind(kExamIdPrefix);
  const std::string examId = at == std::string::npos ? text : text.substr(at + std::char_traits<char>::length(kExamIdPrefix));
  log::debug("二维码扫描结果是:{}", examId);
  if (examId.empty()) {
    platform::presenter().showError(kBadCode);
    setStatus(kBadCode);
    return true;
  }
  signupWithExamId(examId);
  return false;
}

void QZQRCodeScanViewController::signupWithExamId(const std::string& examId) {
  if (!signingUp_) setStatus(kSigningUpText);
  signingUp_ = true;
  // The attempt keeps the screen alive until its reply has been acted on.
  auto self = std::static_pointer_cast<QZQRCodeScanViewController>(shared_from_this());
  signup_(
      examId, [self, examId](const nlohmann::json& reply) { self->onSignupReply(examId, reply); },
      [self](const KELRequestError& error) {
        log::debug("报名失败: {} {}", error.messageCode, error.message);
        platform::presenter().showError(kSignupFailed);
        self->setStatus(kSignupFailed);
        self->attemptEnded(true);
      });
}

void QZQRCodeScanViewController::onSignupReply(const std::string& examId, const nlohmann::json& reply) {
  const std::string code = replyText(reply, "code");
  const std::string data = replyText(reply, "data");
  const std::string message = replyText(reply, "message");
  auto& presenter = platform::presenter();

  if (code == "10000" && data == "0") {
    presenter.showSuccess(kSignupSucceeded);
    setStatus(kSignupSucceeded);
    signingUp_ = false;
    platform::notificationCenter().post(kQZNotificationSignupSuccess);
    // Find the tab bar before leaving: a popped screen has no containers.
    OAKTabBarController* tabs = tabBarController();
    OAKNavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() == this) navigation->popViewController(true);
    if (tabs) tabs->setSelectedIndex(0);
    return;
  }
  if (code == "10000" && data == "1") {
    // Still being processed: ask again in a second, for as long as it lasts.
    presenter.showProgress(message);
    setStatus(message.empty() ? std::string(kSigningUpText) : message);
    auto self = std::static_pointer_cast<QZQRCodeScanViewController>(shared_from_this());
    retryTimer_ = platform::mainLoop().scheduleTimer(kRetryDelay, false, [self, examId] {
      self->retryTimer_.reset();
      self->signupWithExamId(examId);
    });
    return;
  }
  if (code == "10001" && data != "-1") {
    log::debug("报名未完成: {}", message);
    setStatus(kStoppedText);
    attemptEnded(false);
    return;
  }
  presenter.showError(message);
  setStatus(message);
  attemptEnded(true);
}

void QZQRCodeScanViewController::attemptEnded(bool rescan) {
  signingUp_ = false;
  // A screen the user has left starts scanning again when it is shown.
  if (rescan && isVisible()) scanView_->startSearch();
  notifyChanged();
}

void QZQRCodeScanViewController::setStatus(std::string text) {
  if (text == statusText_) return;
  statusText_ = std::move(text);
  notifyChanged();
}

}  // namespace quizdeck
