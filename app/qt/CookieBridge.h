#pragma once
// Keeps Qt WebEngine's cookie store and the core's cookie jar in step, both
// ways: cookies the web pages set go into the jar (where the request queue
// and the sign-on screen read them); cookies the jar gains or loses (HTTP
// responses of the request queue, CookieManager) go into the store. Each
// side's echo of a change the bridge made itself is recognised and dropped,
// so no change runs in a loop. Lives on the main thread; jar changes made on
// the request queue's thread are posted there first.

#include <QNetworkCookie>
#include <QObject>

#include <memory>

#include "platform/CookieJar.h"
#include "support/LifeGuard.h"

class QWebEngineCookieStore;

namespace quizdeck::qt {

class CookieBridge final : public QObject {
  Q_OBJECT
 public:
  CookieBridge(QWebEngineCookieStore* store, std::shared_ptr<platform::CookieJar> jar);
  ~CookieBridge() override;

  static platform::Cookie toCookie(const QNetworkCookie& cookie);
  // The cookie and the origin to set it for (host-only cookies have no
  // Domain attribute and take the origin's host).
  static std::pair<QNetworkCookie, QUrl> toQt(const platform::Cookie& cookie);

 private:
  void jarChanged(const platform::CookieChange& change);

  QWebEngineCookieStore* store_;
  std::shared_ptr<platform::CookieJar> jar_;
  platform::CookieJar::ObserverId observer_ = 0;
  support::LifeGuard alive_;
};

}  // namespace quizdeck::qt
