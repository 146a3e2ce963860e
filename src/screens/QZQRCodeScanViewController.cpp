/*
 * Drives the QR sign-up screen. The scan view hands each recognised text to handleScanResult,
 * which accepts it only when its origin matches a configured server base and its last examid
 * parameter passes soundExamId. The candidate is then asked before signupWithExamId sends
 * anything. onSignupReply reads the reply and either leaves the screen, schedules a retry through
 * retryTimer_, or ends the attempt through attemptEnded. While signingUp_ is set, viewWillAppear
 * leaves the scanner alone; attemptEnded clears it and restarts scanning only on a visible screen.
 */
#include "screens/QZQRCodeScanViewController.h"

#include <algorithm>
#include <cctype>

#include "core/QZHTTPEngine.h"
#include "core/ServerConfig.h"
#include "support/WebAddress.h"
#include "core/QZNotifications.h"
#include "platform/Platform.h"
#include "support/Log.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"

namespace quizdeck {
namespace {

// Matched exactly and case-sensitively against each query field name; when the parameter appears
// more than once, the last one wins.
constexpr const char* kExamIdKey = "examid";
// Status for a "10001" reply whose data is not "-1": the attempt ends without rescanning, so this
// text stays until the screen is shown again.
constexpr const char* kStoppedText = "已停止扫描";
constexpr std::size_t kMaxExamIdLength = 64;

// "scheme://host:port" of an http(s) address; empty when it is not one, or
// when it has a user part ("trusted.example@evil.example" names another
// host to whoever reads it).
std::string originOf(const std::string& address) {
  const std::size_t hostStart = address.find("://");
  if (hostStart == std::string::npos) return {};
  // The authority runs from after "://" to the first "/", "?" or "#"; with none of them,
  // find_first_of gives npos and substr clamps to the end of the string.
  const std::string authority = address.substr(hostStart + 3, address.find_first_of("/?#", hostStart + 3) - hostStart - 3);
  if (authority.find('@') != std::string::npos) return {};
  const auto parsed = support::WebAddress::parse(address);
  // Only http and https origins count, so a code with another scheme and a matching host is
  // refused.
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) return {};
  return parsed->origin();
}

// Bytes go through unsigned char so that non-ASCII bytes reach std::isalnum as valid arguments;
// for example "exam_42-b" passes, while "42 b" and a 65-character id do not.
bool soundExamId(const std::string& id) {
  return !id.empty() && id.size() <= kMaxExamIdLength && std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '_';
  });
}

// Read once per screen, at construction: the bases are copied into bases_, so a screen already
// made does not see later configuration changes. examIdFromCode skips empty entries.
std::vector<std::string> configuredBases() {
  const ServerConfig& config = ServerConfig::current();
  return {config.ssoBase, config.gatewayBase, config.portalBase, config.userPortalBase, config.autoUpdateBase};
}

// The reply's values are texts; a number is read as its decimal text.
std::string replyText(const nlohmann::json& reply, const char* key) {
  if (!reply.is_object()) return {};
  auto it = reply.find(key);
  if (it == reply.end()) return {};
  if (it->is_string()) return it->get<std::string>();
  // Integers become decimal text so that a numeric code 10000 and the text "10000" compare alike
  // in onSignupReply; floats, booleans, null and missing keys all give empty text.
  if (it->is_number_integer()) return std::to_string(it->get<long long>());
  return {};
}

QZQRCodeScanViewController::SignupCall serviceSignup() {
  return [](const std::string& examId, std::function<void(const nlohmann::json&)> success,
            std::function<void(const KELRequestError&)> failure) {
    // Passes both callbacks straight to the shared engine; retry and status handling stay in
    // onSignupReply and the failure handler.
    QZHTTPEngine::sharedInstence().signupWithExamId(examId, std::move(success), std::move(failure));
  };
}

}  // namespace

QZQRCodeScanViewController::QZQRCodeScanViewController() : QZQRCodeScanViewController(serviceSignup()) {}

QZQRCodeScanViewController::QZQRCodeScanViewController(SignupCall signup)
    : QZQRCodeScanViewController(std::move(signup), configuredBases()) {}

QZQRCodeScanViewController::QZQRCodeScanViewController(SignupCall signup, std::vector<std::string> bases)
    : signup_(std::move(signup)),
      bases_(std::move(bases)),
      scanView_(std::make_shared<TLScanView>(kDefaultWidth, kDefaultHeight)) {
  setTitle(kTitle);
  statusText_ = kWaitingText;
}

QZQRCodeScanViewController::~QZQRCodeScanViewController() = default;

void QZQRCodeScanViewController::viewDidLoad() {
  // The shell may hold the scan view a little longer than the screen.
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  // Weak captures, because the scan view stores these handlers and a strong pointer would tie the
  // screen's life to the view's. Once the screen is gone, a result returns false and no rescan is
  // scheduled.
  scanView_->setAuthorizationDenied([weak] {
    if (auto self = weak.lock()) static_cast<QZQRCodeScanViewController&>(*self).showCameraAlert();
  });
  scanView_->setScanResult([weak](const std::string& text) {
    auto self = weak.lock();
    return self ? static_cast<QZQRCodeScanViewController&>(*self).handleScanResult(text) : false;
  });
}

void QZQRCodeScanViewController::viewWillAppear() {
  // During an attempt, including its retry delay, coming back keeps the sign-up status and leaves
  // the camera off; attemptEnded restarts it instead.
  if (!signingUp_) {
    setStatus(kWaitingText);
    scanView_->startSearch();
  }
}

// Stops the timers and the camera only; a running attempt goes on, holding the screen through its
// own strong reference.
void QZQRCodeScanViewController::viewWillDisappear() { scanView_->invalidate(); }

void QZQRCodeScanViewController::showCameraAlert() {
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  platform::presenter().showAlert(kCameraAlertTitle, kCameraAlertMessage, {kCameraAlertButton}, 0, [weak](int) {
    auto self = weak.lock();
    if (!self) return;
    OAKNavigationController* navigation = self->navigationController();
    // Pops only when this screen is still on top, so a late tap never removes a screen the user
    // has since moved to.
    if (navigation && navigation->topViewController() == self.get()) navigation->popViewController(true);
  });
}

std::optional<std::string> QZQRCodeScanViewController::examIdFromCode(const std::string& text,
                                                                     const std::vector<std::string>& bases) {
  const std::string origin = originOf(text);
  if (origin.empty()) return std::nullopt;
  // Compares whole origins (scheme, host and port), so an http code does not match an https base.
  const bool ours = std::any_of(bases.begin(), bases.end(),
                                [&](const std::string& base) { return !base.empty() && originOf(base) == origin; });
  if (!ours) return std::nullopt;
  const std::size_t queryStart = text.find('?');
  if (queryStart == std::string::npos) return std::nullopt;
  // The query ends at the first "#" after "?"; with no "#", find gives npos and substr takes the
  // rest.
  const std::string query = text.substr(queryStart + 1, text.find('#', queryStart) - queryStart - 1);
  std::optional<std::string> examId;
  // The <= bound lets a trailing "&" or an empty query yield one last empty field. Example:
  // "?examid=a&x=1&examid=b" gives the fields examid=a, x=1 and examid=b, so examId ends as "b"; a
  // field without "=" is skipped.
  for (std::size_t at = 0; at <= query.size();) {
    const std::size_t end = std::min(query.find('&', at), query.size());
    const std::string field = query.substr(at, end - at);
    const std::size_t equals = field.find('=');
    if (equals != std::string::npos && field.substr(0, equals) == kExamIdKey) examId = field.substr(equals + 1);
    at = end + 1;
  }
  // Only the last examid is checked, so "?examid=ok&examid=bad id" is refused even though an
  // earlier value was sound.
  if (!examId || !soundExamId(*examId)) return std::nullopt;
  return examId;
}

std::string QZQRCodeScanViewController::confirmMessage(const std::string& examId, const std::string& text) {
  return "报名考试：" + examId + "\n来自：" + originOf(text);
}

bool QZQRCodeScanViewController::handleScanResult(const std::string& text) {
  log::debug("二维码扫描结果是:{}", text);
  const auto examId = examIdFromCode(text, bases_);
  // Returning true lets the scan view schedule its own rescan; the false below leaves it stopped
  // until attemptEnded restarts it.
  if (!examId) {
    platform::presenter().showError(kBadCode);
    setStatus(kBadCode);
    return true;
  }
  log::debug("二维码扫描结果是:{}", *examId);
  askBeforeSignup(*examId, text);
  return false;
}

void QZQRCodeScanViewController::askBeforeSignup(const std::string& examId, const std::string& text) {
  // The question also goes into the status, so a screen reader has it while the alert is up.
  setStatus(confirmMessage(examId, text));
  std::weak_ptr<OAKViewController> weak = weak_from_this();
  platform::presenter().showAlert(kConfirmTitle, confirmMessage(examId, text), {kConfirmCancel, kConfirmSignup}, 0,
                                  [weak, examId](int index) {
                                    auto self = std::static_pointer_cast<QZQRCodeScanViewController>(weak.lock());
                                    if (!self) return;
                                    // Index 1 is kConfirmSignup in the button list; any other
                                    // index, 0 for cancel included, returns to scanning.
                                    // pendingRetries_ is reset only here, so the cap counts the
                                    // retries of one confirmed attempt.
                                    if (index == 1) {
                                      self->pendingRetries_ = 0;
                                      self->signupWithExamId(examId);
                                      return;
                                    }
                                    // Not now: back to scanning, nothing sent.
                                    self->setStatus(kWaitingText);
                                    self->attemptEnded(true);
                                  });
}

void QZQRCodeScanViewController::signupWithExamId(const std::string& examId) {
  // Retries also come through here; only the first call of an attempt sets the signing-up text, so
  // a retry keeps the progress message set by onSignupReply.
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
    // Success posts the notification, pops only if this screen is still on top, then selects the
    // first tab through the pointer taken before the pop.
    if (navigation && navigation->topViewController() == this) navigation->popViewController(true);
    if (tabs) tabs->setSelectedIndex(0);
    return;
  }
  if (code == "10000" && data == "1") {
    // Example: the first "1" reply finds 0 and retries. After the thirtieth retry the counter is
    // 30, so the next "1" reply ends the attempt, 31 requests in all.
    if (pendingRetries_ >= kMaxPendingRetries) {
      // The service keeps saying "being processed": stop asking, and say
      // where the outcome will show.
      presenter.showError(kStillPending);
      setStatus(kStillPending);
      attemptEnded(true);
      return;
    }
    ++pendingRetries_;
    // Still being processed: ask again in a second.
    presenter.showProgress(message);
    // An empty message falls back to the signing-up text, so the status never goes blank.
    setStatus(message.empty() ? std::string(kSigningUpText) : message);
    auto self = std::static_pointer_cast<QZQRCodeScanViewController>(shared_from_this());
    // The timer callback holds the screen strongly and drops retryTimer_ when it fires;
    // signupWithExamId then sends the same exam id again.
    retryTimer_ = platform::mainLoop().scheduleTimer(kRetryDelay, false, [self, examId] {
      self->retryTimer_.reset();
      self->signupWithExamId(examId);
    });
    return;
  }
  // Ends the attempt with no alert and no restart of the scanner.
  if (code == "10001" && data != "-1") {
    log::debug("报名未完成: {}", message);
    setStatus(kStoppedText);
    attemptEnded(false);
    return;
  }
  // Covers "10000" with other data, "10001"/"-1" and every other code, including the empty one
  // from a reply that is not an object.
  presenter.showError(message);
  setStatus(message);
  attemptEnded(true);
}

void QZQRCodeScanViewController::attemptEnded(bool rescan) {
  // Cleared first, so viewWillAppear restarts scanning on a screen the user has left.
  signingUp_ = false;
  // A screen the user has left starts scanning again when it is shown.
  if (rescan && isVisible()) scanView_->startSearch();
  // Notifies even when the status text is unchanged, because isSigningUp has changed.
  notifyChanged();
}

void QZQRCodeScanViewController::setStatus(std::string text) {
  // The same text again sends no change notification.
  if (text == statusText_) return;
  statusText_ = std::move(text);
  notifyChanged();
}

}  // namespace quizdeck
