/*
 * RouteReachability caches the result of reading the route table: once at construction, then on
 * every poll() driven by a repeating main-loop timer that start() creates. Observers hear only
 * about changes. A missing or unreadable table counts as unreachable.
 */
#include "platform/desktop/RouteReachability.h"

#include <fstream>
#include <sstream>

#include "platform/Platform.h"

namespace quizdeck::platform::desktop {

// reachable_ is declared after routeTable_, so read() already sees the path when it runs in this
// initialiser list.
RouteReachability::RouteReachability(std::filesystem::path routeTable, double pollSeconds)
    : routeTable_(std::move(routeTable)), pollSeconds_(pollSeconds), reachable_(read()) {}

bool RouteReachability::isReachable() const { return reachable_; }

void RouteReachability::start() {
  // The timer is owned by timer_, so it cannot outlive the object its callback captures.
  timer_ = platform::mainLoop().scheduleTimer(pollSeconds_, true, [this] { poll(); });
}

void RouteReachability::poll() {
  const bool now = read();
  if (now == reachable_) return;
  reachable_ = now;
  notifyObservers(now);
}

bool RouteReachability::read() const {
  std::ifstream in(routeTable_);
  if (!in) return false;
  std::stringstream text;
  text << in.rdbuf();
  return tableHasRoute(text.str());
}

// The first line is the column header and is skipped. Rows that are short, belong to loopback, or
// have unparsable flags are ignored. For example, a row "eth0 00000000 ... 0003" has flags 3, and
// 3 & 0x1 is set, so the table counts as reachable.
bool RouteReachability::tableHasRoute(const std::string& table) {
  // Columns: Iface Destination Gateway Flags RefCnt Use Metric Mask ...
  // Flags is hexadecimal; bit 0x1 means the route is up.
  std::istringstream lines(table);
  std::string line;
  bool header = true;
  while (std::getline(lines, line)) {
    if (header) {
      header = false;
      continue;
    }
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags;
    if (!(fields >> iface >> destination >> gateway >> flags)) continue;
    if (iface == "lo") continue;
    unsigned long value = 0;
    try {
      value = std::stoul(flags, nullptr, 16);
    } catch (...) {
      continue;
    }
    if (value & 0x1UL) return true;
  }
  return false;
}

}  // namespace quizdeck::platform::desktop
