#pragma once
// Small Qt ports: text measured with QFontMetrics, and reachability from
// QNetworkInformation (falling back to the routing table when Qt has no
// backend for this system).

#include <QObject>

#include <memory>

#include "platform/Reachability.h"
#include "platform/TextMetrics.h"
#include "platform/desktop/RouteReachability.h"

namespace quizdeck::qt {

class QtTextMetrics final : public platform::TextMetrics {
 public:
  double heightForText(const std::string& text, double width, double fontSize) const override;
  double widthForText(const std::string& text, double fontSize) const override;
};

class QtReachability final : public QObject, public platform::Reachability {
  Q_OBJECT
 public:
  QtReachability();
  bool isReachable() const override;
  // Starts watching; call once the platform is installed (main thread).
  void start();
  // Which source answers: "qt:<backend>" or "routes".
  QString source() const;

 private:
  bool useQt_ = false;
  bool reachable_ = true;
  std::unique_ptr<platform::desktop::RouteReachability> routes_;
};

}  // namespace quizdeck::qt
