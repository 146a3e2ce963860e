#include "gateway/KELLoginViewController.h"

#include <cctype>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "gateway/CookieManager.h"
#include "gateway/KELHTTPEngine.h"
#include "gateway/KELRequestForms.h"
#include "gateway/KELUserDefault.h"
#include "platform/CookieJar.h"
#include "platform/HttpQueue.h"
#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "support/Log.h"
#include "support/Text.h"
#include "support/WebAddress.h"


namespace quizdeck {
namespace {

bool isLegalInUrl(unsigned char c) {
  // Letters, digits and the marks and reserved characters a URL may carry
  // as they are; ":" and "/" are escaped on top (see escapeUrlComponent).
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-': case '_': case '.': case '!': case '~': case '*': case '\'': case '(': case ')':
    case ';': case '?': case '@': case '&': case '=': case '+': case '$': case ',':
      return true;
    default:
      return false;
  }
}

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
  if (text && !text->empty()) return text;
  return std::nullopt;
}

}  // namespace

KELLoginViewController::KELLoginViewController() = default;

KELLoginViewController::~KELLoginViewController() {
  alive_.end();
  cancelProbe();
  if (loginWebView_) loginWebView_->setDelegate(nullptr);
  if (reachabilityObserver_ && platform::isInstalled() && platform::current().reachability) {
    platform::current().reachability->removeObserver(*reachabilityObserver_);
  }
}

// ---------------------------------------------------------------- addresses

void KELLoginViewController::setLoginUrl(const std::string& loginUrl, const std::string& loadingUrl) {
  loginUrl_ = loginUrl;
  loadingUrl_ = loadingUrl;
  startProbe();
}

void KELLoginViewController::setLoginUrl(const std::string& loginUrl) {
  loginUrl_ = loginUrl;
  if (!loadingUrl_.empty()) startProbe();
}

void KELLoginViewController::setLoadingUrl(const std::string& loadingUrl) {
  loadingUrl_ = loadingUrl;
  if (!loginUrl_.empty()) startProbe();
}

std::string KELLoginViewController::escapeUrlComponent(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if (isLegalInUrl(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::string KELLoginViewController::formAddress(const std::string& loginUrl,
                                                const std::string& loadingUrl) {
  // "%@?domain=vantor&service=%@&loginAction=%@&%@" with an empty last part.
  return loginUrl + "?domain=vantor&service=" + escapeUrlComponent(loadingUrl) +
         "&loginAction=" + escapeUrlComponent(loginUrl) + "&";
}

std::string KELLoginViewController::javaScriptStringLiteral(const std::string& text) {
  // A JSON string is a JavaScript string literal. On top of JSON's escapes:
  // U+2028 and U+2029 end a line in older JavaScript, "</" could close a
  // <script> element the literal sits in, and bytes that are not UTF-8
  // become U+FFFD rather than failing.
  const std::string json =
      nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out;
  out.reserve(json.size() + 8);
  for (std::size_t i = 0; i < json.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(json[i]);
    if (c == 0xE2 && i + 2 < json.size() && static_cast<unsigned char>(json[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(json[i + 2]) == 0xA8 ||
         static_cast<unsigned char>(json[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(json[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else {
      out.push_back(json[i]);
    }
  }
  return out;
}

// ---------------------------------------------------------------- lifecycle

void KELLoginViewController::viewDidLoad() {
  // Every showing starts without the cookies of an earlier sign-on.
  CookieManager::deleteCookie();
  loginWebView_ = platform::webViewFactory().makeWebView();
  loginWebView_->setDelegate(this);
  if (platform::current().reachability) {
    const auto token = alive_.token();
    reachabilityObserver_ = platform::current().reachability->addObserver([this, token](bool reachable) {
      if (token.alive()) reachabilityChanged(reachable);
    });
  }
  // The probe may have answered before the view was first shown.
  if (isRedirect_ && !redirectRequest_) requestForm();
}

void KELLoginViewController::viewWillDisappear() {
  cancelProbe();
  redirectRequest_.reset();
  if (loginWebView_) {
    loginWebView_->setDelegate(nullptr);
    loginWebView_->stopLoading();
    loginWebView_.reset();
  }
  if (reachabilityObserver_ && platform::current().reachability) {
    platform::current().reachability->removeObserver(*reachabilityObserver_);
  }
  reachabilityObserver_.reset();
  userId_.reset();
  userName_.reset();
  sessionKey_.reset();
}

// ---------------------------------------------------------------- the probe

void KELLoginViewController::startProbe() {
  cancelProbe();
  platform::HttpRequest request;
  request.method = "GET";
  request.url = loadingUrl_;
  const auto token = alive_.token();
  redirectConnection_ = platform::httpQueue().enqueue(
      std::move(request),
      [this, token](const platform::HttpResponse&) {
        if (token.alive()) probeAnswered();
      },
      [this, token](const platform::HttpError& error) {
        if (!token.alive()) return;
        // Any HTTP answer, whatever its status, shows that the gateway
        // responds; only a transport failure counts as a failed probe.
        if (error.response) {
          probeAnswered();
        } else {
          probeFailed(error.description);
        }
      });
}

void KELLoginViewController::cancelProbe() {
  if (redirectConnection_) {
    redirectConnection_->cancel();
    redirectConnection_.reset();
  }
}

void KELLoginViewController::probeAnswered() {
  isRedirect_ = true;
  cancelProbe();
  // A screen answered before its view loaded requests the form on load.
  if (loginWebView_) requestForm();
}

void KELLoginViewController::probeFailed(const std::string& description) {
  redirectConnection_.reset();
  log::debug("redirect probe failed:{}", description);
  platform::presenter().showAlert(kProbeFailedTitle, "", {"确定"}, 0, nullptr);
}

void KELLoginViewController::reachabilityChanged(bool reachable) {
  if (!reachable || isRedirect_ || isProbing()) return;
  if (loginUrl_.empty() || loadingUrl_.empty()) return;
  startProbe();
}

void KELLoginViewController::requestForm() {
  const std::string address = formAddress(loginUrl_, loadingUrl_);
  redirectRequest_ = address;
  auto& prefs = platform::preferences();
  const auto name = nonEmpty(prefs.stringForKey(kUserNameKey));
  const auto pwd = nonEmpty(prefs.stringForKey(kPasswordKey));
  if (name && pwd && !isLogout_) {
    // Form-encoded, so a password holding & + = % or spaces arrives intact.
    const std::string body = "username=" + platform::http::percentEncode(*name) +
                             "&password=" + platform::http::percentEncode(*pwd);
    loginWebView_->loadRequest(address, "POST", body,
                               {{"Content-Type", "application/x-www-form-urlencoded"}});
  } else {
    loginWebView_->loadRequest(address, "GET", "", {});
  }
}

// ---------------------------------------------------------------- web view events

bool KELLoginViewController::webViewShouldStartLoad(const std::string& url) {
  log::debug("should load:{}", url);
  const auto address = support::WebAddress::parse(url);
  if (!address || (address->scheme != "http" && address->scheme != "https")) {
    log::info("sign-on view: refused an address that is not a web address");
    return false;
  }
  // The sign-on view shows the sign-on server and the gateway's session
  // page, nothing else: a link elsewhere goes to the desktop's browser, and
  // only when the user says so.
  if (support::sameOrigin(url, loginUrl_) || support::sameOrigin(url, loadingUrl_)) return true;
  log::info("sign-on view: refused a page of another site: {}", address->origin());
  offerBrowser(url);
  return false;
}

void KELLoginViewController::offerBrowser(const std::string& url) {
  if (leaveAlertOpen_) return;
  leaveAlertOpen_ = true;
  const auto token = alive_.token();
  platform::presenter().showAlert(kLeaveTitle, url, {kLeaveCancel, kLeaveOpen}, 0, [this, token, url](int index) {
    if (!token.alive()) return;
    leaveAlertOpen_ = false;
    if (index == 1) platform::urlOpener().openURL(url);
  });
}

void KELLoginViewController::setInsecureNotice(std::string notice) {
  insecureNotice_ = std::move(notice);
  notifyChanged();
}

void KELLoginViewController::webViewDidStartLoad(const std::string& url) {
  log::debug("start load:{}", url);
  if (!loginWebView_) return;
  // Only the sign-on server's own form is read: a page of another origin
  // (the gateway's, or one the sign-on page led to) may hold fields with the
  // same ids, and what it holds is no credential of this user.
  if (!support::sameOrigin(shownPage_, loginUrl_)) return;
  // The page being left still holds what the user typed: read both fields
  // (the password first), then keep what is not empty.
  auto password = std::make_shared<std::optional<std::string>>();
  const auto token = alive_.token();
  loginWebView_->evaluate("document.getElementById('pwd').value",
                          [password](std::optional<std::string> text) { *password = std::move(text); });
  loginWebView_->evaluate("document.getElementById('uname').value",
                          [this, token, password](std::optional<std::string> text) {
                            if (token.alive()) capturedFields(*password, text);
                          });
}

void KELLoginViewController::capturedFields(const std::optional<std::string>& password,
                                            const std::optional<std::string>& userName) {
  auto& prefs = platform::preferences();
  bool stored = false;
  if (nonEmpty(password)) {
    prefs.setValue(kPasswordKey, *password);
    password_ = password;
    stored = true;
  }
  if (nonEmpty(userName)) {
    prefs.setValue(kUserNameKey, *userName);
    stored = true;
  }
  if (stored && !prefs.synchronize()) log::debug("preLoginUser values were not saved");
}

void KELLoginViewController::webViewDidFailLoad(const std::string& url, const std::string& error) {
  log::debug("fail load:{} {}", url, error);
}

void KELLoginViewController::webViewDidFinishLoad(const std::string& url) {
  shownPage_ = url;
  auto& prefs = platform::preferences();
  // The remembered password is for the sign-on server alone: a page of any
  // other origin (a link followed, a redirect elsewhere) never receives it.
  if (loginWebView_ && support::sameOrigin(url, loginUrl_)) {
    // The remembered values go in as string literals, never as script text.
    if (const auto name = nonEmpty(prefs.stringForKey(kUserNameKey))) {
      loginWebView_->evaluate(
          "document.getElementById('uname').value=(" + javaScriptStringLiteral(*name) + ")", nullptr);
    }
    if (const auto pwd = nonEmpty(prefs.stringForKey(kPasswordKey))) {
      loginWebView_->evaluate(
          "document.getElementById('pwd').value=(" + javaScriptStringLiteral(*pwd) + ")", nullptr);
    }
  }
  log::debug("finish load:{}", url);
  const std::string page(support::trim(url.substr(0, url.find('?'))));
  if (page != loadingUrl_ || loadingUrl_.empty()) return;
  takeIdentityFromCookies();
}

void KELLoginViewController::takeIdentityFromCookies() {
  CookieManager::saveCookie();
  // Every cookie in order; a later cookie of the same name wins. The
  // identity is the sign-on server's word alone: a cookie of that name set
  // by any other site (the gateway, a photo server, a page the sign-on view
  // showed) is not looked at.
  const auto signOn = support::WebAddress::parse(loginUrl_);
  for (const auto& cookie : platform::cookieJar().cookies()) {
    if (!signOn || !support::hostInDomain(signOn->host, cookie.domain)) continue;
    if (cookie.name == "remoteuserid") {
      userId_ = cookie.value;
    } else if (cookie.name == "remoteuser") {
      userName_ = cookie.value;
    } else if (cookie.name == "session_key") {
      sessionKey_ = cookie.value;
    }
  }
  // A cookie that cannot be a session key (it would be pasted into every
  // service-call path) is no sign-on.
  if (!userId_ || !sessionKey_ || !KELRequestForms::isWellFormedSessionKey(*sessionKey_)) return;
  // The renewal uses the user id the engine holds now; the fresh key from the
  // cookie is stored right after.
  KELHTTPEngine::sharedEngine().updateSessionKey();
  KELUserDefault::sharedUserDefault().setSessionKey(*sessionKey_);
  KELUserDefault::sharedUserDefault().setUserId(*userId_);
  if (delegate_) {
    // The delegate usually replaces this screen; keep it alive for the call.
    auto self = weak_from_this().lock();
    delegate_->loginViewControllerDidLoginSuccess(*this, userId_, userName_, password_);
  }
}

}  // namespace quizdeck
