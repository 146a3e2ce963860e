#pragma once
// KELLoginViewController: the sign-on screen. It shows the organisation's
// sign-on form in a full-screen web view, remembers the name and password
// typed into it, fills them in next time and (unless the user just signed
// out) submits them by itself. When the sign-on server accepts the user it
// redirects to the gateway's session page (`loadingUrl`); the screen
// recognises that page, takes the user id, user name and session key from
// the cookies, stores them for the gateway engine and tells its delegate.
//
// Flow: setLoginUrl() starts a probe (a GET of `loadingUrl` through the
// request queue; any HTTP answer means the network and the gateway respond),
// then the form is requested in the web view. A failed probe shows the alert
// "页面加载失败，请检查网络后重试" and is retried when reachability reports the
// network back. Main thread only; the screen is owned by the window root.
//
// What the view may do: it shows pages of the sign-on server's and the
// gateway's origins only (a link elsewhere is refused, and opened in the
// desktop's browser if the user says so; addresses that are not http or
// https are refused); the name and password are read only from a page of the
// sign-on server's origin; and the identity cookies count only when their
// domain is the sign-on server's.

#include <memory>
#include <optional>
#include <string>

#include "platform/Reachability.h"
#include "platform/WebView.h"
#include "support/LifeGuard.h"
#include "uikit/OAKViewController.h"

namespace quizdeck {

namespace platform {
class HttpOperation;
}

class KELLoginViewController;

// Told when the sign-on succeeded. Not owned by the screen.
class KELLoginViewControllerDelegate {
 public:
  virtual ~KELLoginViewControllerDelegate() = default;
  // The user id and session key are present; the user name and password may
  // be absent (no "remoteuser" cookie, nothing typed into the form).
  virtual void loginViewControllerDidLoginSuccess(KELLoginViewController& screen,
                                                  const std::optional<std::string>& userId,
                                                  const std::optional<std::string>& userName,
                                                  const std::optional<std::string>& password) = 0;
};

class KELLoginViewController final : public OAKViewController, private platform::WebViewDelegate {
 public:
  KELLoginViewController();
  ~KELLoginViewController() override;

  // Stores both addresses and starts the probe. The one-address setters
  // store theirs and start the probe once both are set.
  void setLoginUrl(const std::string& loginUrl, const std::string& loadingUrl);
  void setLoginUrl(const std::string& loginUrl);
  void setLoadingUrl(const std::string& loadingUrl);
  const std::string& loginUrl() const { return loginUrl_; }
  const std::string& loadingUrl() const { return loadingUrl_; }

  // A warning shown above the sign-on page (empty: none); start-up sets
  // kInsecureNotice when the configuration sends the password or session
  // keys over plain http to another machine.
  const std::string& insecureNotice() const { return insecureNotice_; }
  void setInsecureNotice(std::string notice);

  bool isLogout() const { return isLogout_; }
  void setIsLogout(bool isLogout) { isLogout_ = isLogout; }
  KELLoginViewControllerDelegate* delegate() const { return delegate_; }
  void setDelegate(KELLoginViewControllerDelegate* delegate) { delegate_ = delegate; }
  OAKInterfaceOrientationMask orientationMask() const { return orientationMask_; }
  void setOrientationMask(OAKInterfaceOrientationMask mask) { orientationMask_ = mask; }

  bool shouldAutorotate() const override { return true; }
  OAKInterfaceOrientationMask supportedInterfaceOrientations() const override {
    return orientationMask_;
  }

  // The web view showing the sign-on pages (made when the view loads; gone
  // after the screen disappeared). The shell places it over the whole screen.
  const std::shared_ptr<platform::WebView>& loginWebView() const { return loginWebView_; }
  bool isRedirect() const { return isRedirect_; }
  bool isProbing() const { return redirectConnection_ != nullptr; }
  const std::optional<std::string>& userId() const { return userId_; }
  const std::optional<std::string>& userName() const { return userName_; }
  const std::optional<std::string>& sessionKey() const { return sessionKey_; }
  const std::optional<std::string>& password() const { return password_; }

  // The sign-on form address for the two addresses (loginUrl, then the query
  // with both addresses percent-encoded; it ends with "&").
  static std::string formAddress(const std::string& loginUrl, const std::string& loadingUrl);
  // UTF-8 percent-encoding of everything not legal in a URL, and ":" and "/".
  static std::string escapeUrlComponent(const std::string& text);
  // `text` as a JavaScript string literal that is safe inside any script and
  // inside an HTML <script> element.
  static std::string javaScriptStringLiteral(const std::string& text);

  static constexpr const char* kUserNameKey = "preLoginUserName";
  static constexpr const char* kPasswordKey = "preLoginUserPSW";
  static constexpr const char* kProbeFailedTitle = "页面加载失败，请检查网络后重试";
  static constexpr const char* kInsecureNotice =
      "注意：配置允许以明文 http 连接其他机器（allowInsecureHttp），用户名、密码和会话密钥可能被网络中的他人看到。";
  static constexpr const char* kLeaveTitle = "在浏览器中打开？";
  static constexpr const char* kLeaveCancel = "取消";
  static constexpr const char* kLeaveOpen = "在浏览器中打开";

 protected:
  void viewDidLoad() override;
  void viewWillDisappear() override;

 private:
  // platform::WebViewDelegate
  bool webViewShouldStartLoad(const std::string& url) override;
  void webViewDidStartLoad(const std::string& url) override;
  void webViewDidFinishLoad(const std::string& url) override;
  void webViewDidFailLoad(const std::string& url, const std::string& error) override;

  void startProbe();
  void cancelProbe();
  void probeAnswered();
  void probeFailed(const std::string& description);
  void requestForm();
  void reachabilityChanged(bool reachable);
  void capturedFields(const std::optional<std::string>& password,
                      const std::optional<std::string>& userName);
  void takeIdentityFromCookies();
  // Asks whether to open `url` (of another site) in the desktop's browser.
  void offerBrowser(const std::string& url);

  std::string loginUrl_;
  std::string loadingUrl_;
  std::string insecureNotice_;
  bool isLogout_ = false;
  // The page that last finished loading: what the user sees and types into.
  std::string shownPage_;
  bool leaveAlertOpen_ = false;
  KELLoginViewControllerDelegate* delegate_ = nullptr;
  OAKInterfaceOrientationMask orientationMask_ = OAKInterfaceOrientationMask::portrait;

  std::shared_ptr<platform::HttpOperation> redirectConnection_;
  std::optional<std::string> redirectRequest_;  // the form address once requested
  bool isRedirect_ = false;
  std::shared_ptr<platform::WebView> loginWebView_;
  std::optional<platform::Reachability::ObserverId> reachabilityObserver_;

  std::optional<std::string> userId_;
  std::optional<std::string> userName_;
  std::optional<std::string> sessionKey_;
  std::optional<std::string> password_;

  // Callbacks that may outlive the screen hold this weakly.
  support::LifeGuard alive_;
};

}  // namespace quizdeck
