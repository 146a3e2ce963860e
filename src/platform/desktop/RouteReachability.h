#pragma once
// Reachability from the kernel's routing table: the network counts as
// reachable while an interface other than loopback carries a route that is
// up (normally the default route). The table is read again every few seconds
// from a main-loop timer while someone observes; no GUI toolkit is needed.

#include <filesystem>
#include <memory>

#include "platform/MainLoop.h"
#include "platform/Reachability.h"

namespace quizdeck::platform::desktop {

class RouteReachability final : public Reachability {
 public:
  // `routeTable` is the file in /proc/net/route format to read.
  explicit RouteReachability(std::filesystem::path routeTable = "/proc/net/route",
                             double pollSeconds = 3.0);
  bool isReachable() const override;
  // Starts polling on platform::mainLoop(); call on the main thread once the
  // platform is installed. Stops when destroyed.
  void start();
  // Reads the table once and notifies the observers if the state changed.
  void poll();

  // Whether a table in /proc/net/route format has a usable route.
  static bool tableHasRoute(const std::string& table);

 private:
  bool read() const;

  std::filesystem::path routeTable_;
  double pollSeconds_;
  bool reachable_;
  std::unique_ptr<Timer> timer_;
};

}  // namespace quizdeck::platform::desktop
