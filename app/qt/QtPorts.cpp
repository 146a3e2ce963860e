/*
 * Measures text with the application's default font at a given pixel size, and reports network
 * reachability. Reachability comes from a QNetworkInformation backend, or from the route watcher
 * when no such backend loads. Both paths keep reachable_ current and notify observers when it
 * changes.
 */
#include "QtPorts.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QNetworkInformation>

#include <cmath>

namespace quizdeck::qt {

double QtTextMetrics::heightForText(const std::string& text, double width, double fontSize) const {
  QFont font = QGuiApplication::font();
  // Font sizes round to whole pixels with a floor of 1: 13.6 gives 14 and 0.2 gives 1.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
  const QFontMetricsF metrics(font);
  // The very tall box leaves only the width to decide the wrapping; a width below 1 is raised to
  // 1.
  const QRectF box = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6),
                                          Qt::TextWordWrap, QString::fromStdString(text));
  return std::ceil(box.height());
}

double QtTextMetrics::widthForText(const std::string& text, double fontSize) const {
  if (text.empty()) return 0;
  QFont font = QGuiApplication::font();
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(fontSize))));
  // The horizontal advance is rounded up to whole pixels.
  return std::ceil(QFontMetricsF(font).horizontalAdvance(QString::fromStdString(text)));
}

QtReachability::QtReachability() = default;

void QtReachability::start() {
  useQt_ = QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
  if (useQt_ && QNetworkInformation::instance()) {
    auto* info = QNetworkInformation::instance();
    // An unknown state (no answer yet) counts as reachable: requests are
    // never held back on this hint.
    reachable_ = info->reachability() != QNetworkInformation::Reachability::Disconnected;
    connect(info, &QNetworkInformation::reachabilityChanged, this,
            [this](QNetworkInformation::Reachability state) {
              const bool now = state != QNetworkInformation::Reachability::Disconnected;
              // A repeated report of the same state notifies no one.
              if (now == reachable_) return;
              reachable_ = now;
              notifyObservers(now);
            });
    return;
  }
  // This is the fallback route: the starting value is read before the observer is added and before
  // the watcher starts.
  routes_ = std::make_unique<platform::desktop::RouteReachability>();
  reachable_ = routes_->isReachable();
  routes_->addObserver([this](bool now) {
    reachable_ = now;
    notifyObservers(now);
  });
  routes_->start();
}

bool QtReachability::isReachable() const { return reachable_; }

QString QtReachability::source() const {
  if (useQt_ && QNetworkInformation::instance()) return "qt:" + QNetworkInformation::instance()->backendName();
  return "routes";
}

}  // namespace quizdeck::qt
