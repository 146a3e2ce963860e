/*
 * Mirrors cookies both ways between the web engine's cookie store and a platform cookie jar. Store
 * signals go straight into the jar, tagged with the bridge as their source. Jar changes from any
 * other source are posted to the main loop captured at construction, and jarChanged applies them
 * to the store only while the alive_ flag is still set. The constructor copies the jar's existing
 * cookies into the store. toCookie and toQt convert between the two cookie forms.
 */
#include "CookieBridge.h"

#include <QDateTime>
#include <QWebEngineCookieStore>

#include "platform/Platform.h"

namespace quizdeck::qt {

CookieBridge::CookieBridge(QWebEngineCookieStore* store, std::shared_ptr<platform::CookieJar> jar)
    : store_(store), jar_(std::move(jar)) {
  connect(store_, &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
    // Passing `this` as the source is what lets the jar observer below recognise and drop this
    // change when the jar reports it back.
    jar_->setCookie(toCookie(cookie), this);
  });
  connect(store_, &QWebEngineCookieStore::cookieRemoved, this, [this](const QNetworkCookie& cookie) {
    jar_->deleteCookie(toCookie(cookie), this);
  });
  // Weak copy of the alive_ flag: a posted task can outlive the bridge, and it checks this flag on
  // the main thread before touching `this`.
  std::weak_ptr<bool> alive = alive_;
  // The loop of the platform installed now: a change arriving while the
  // platform is being taken down never looks the platform up again.
  std::weak_ptr<platform::MainLoop> loop = platform::current().mainLoop;
  observer_ = jar_->addObserver([this, alive, loop](const platform::CookieChange& change) {
    if (change.source == this) return;  // the echo of a store change
    const auto mainLoop = loop.lock();
    if (!mainLoop) return;
    mainLoop->post([this, alive, change] {
      if (auto flag = alive.lock(); flag && *flag) jarChanged(change);
    });
  });
  // The store starts with what the jar already holds.
  for (const auto& cookie : jar_->cookies()) {
    const auto [qcookie, origin] = toQt(cookie);
    store_->setCookie(qcookie, origin);
  }
}

// The flag is cleared before the observer is removed, so tasks already posted to the main loop run
// as no-ops instead of calling into a destroyed bridge.
CookieBridge::~CookieBridge() {
  *alive_ = false;
  jar_->removeObserver(observer_);
}

void CookieBridge::jarChanged(const platform::CookieChange& change) {
  const auto [qcookie, origin] = toQt(change.cookie);
  if (change.kind == platform::CookieChange::Kind::Set) {
    store_->setCookie(qcookie, origin);
  } else {
    store_->deleteCookie(qcookie, origin);
  }
}

platform::Cookie CookieBridge::toCookie(const QNetworkCookie& cookie) {
  platform::Cookie out;
  out.name = cookie.name().toStdString();
  out.value = cookie.value().toStdString();
  out.domain = cookie.domain().toStdString();
  // An empty path is stored as "/", the same default toQt applies.
  out.path = cookie.path().isEmpty() ? std::string("/") : cookie.path().toStdString();
  // Session cookies and invalid dates leave expires unset; otherwise it holds seconds since the
  // epoch.
  if (!cookie.isSessionCookie() && cookie.expirationDate().isValid()) {
    out.expires = static_cast<double>(cookie.expirationDate().toSecsSinceEpoch());
  }
  out.secure = cookie.isSecure();
  out.httpOnly = cookie.isHttpOnly();
  return out;
}

std::pair<QNetworkCookie, QUrl> CookieBridge::toQt(const platform::Cookie& cookie) {
  QNetworkCookie out(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
  // A leading dot marks a domain cookie. ".example.com" keeps its Domain attribute and is set for
  // host "example.com". "example.com" gets no Domain attribute and becomes host-only for that
  // host.
  const bool domainCookie = !cookie.domain.empty() && cookie.domain.front() == '.';
  const std::string host = domainCookie ? cookie.domain.substr(1) : cookie.domain;
  if (domainCookie) out.setDomain(QString::fromStdString(cookie.domain));
  out.setPath(QString::fromStdString(cookie.path.empty() ? "/" : cookie.path));
  if (cookie.expires) {
    out.setExpirationDate(QDateTime::fromSecsSinceEpoch(static_cast<qint64>(*cookie.expires)));
  }
  out.setSecure(cookie.secure);
  out.setHttpOnly(cookie.httpOnly);
  QUrl origin;
  // The origin's scheme follows the secure flag, so a secure cookie is set for an https origin.
  origin.setScheme(cookie.secure ? "https" : "http");
  origin.setHost(QString::fromStdString(host));
  origin.setPath("/");
  return {out, origin};
}

}  // namespace quizdeck::qt
