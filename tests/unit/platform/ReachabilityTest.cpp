// Reachability from the routing table, and the observer list every
// reachability shares.

#include <gtest/gtest.h>

#include "platform/desktop/RouteReachability.h"
#include "platform/headless/SwitchReachability.h"

namespace quizdeck::platform {
namespace {

constexpr const char* kHeader =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(RouteReachabilityTest, NeedsARouteThatIsUpOnARealInterface) {
  const struct {
    const char* rows;
    bool reachable;
  } cases[] = {
      {"", false},
      {"eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", true},
      {"wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n", true},
      {"eth0\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", false},  // not up
      {"lo\t0000007F\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n", false},
      {"garbage line\n", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(desktop::RouteReachability::tableHasRoute(std::string(kHeader) + c.rows), c.reachable) << c.rows;
  }
  EXPECT_FALSE(desktop::RouteReachability("/nonexistent/route").isReachable());
}

TEST(SwitchReachabilityTest, ObserversHearChangesOnlyAndMayRemoveThemselves) {
  headless::SwitchReachability reachability(true);
  std::vector<bool> heard;
  Reachability::ObserverId second = 0;
  reachability.addObserver([&](bool now) {
    heard.push_back(now);
    reachability.removeObserver(second);  // removed during delivery: not called
  });
  second = reachability.addObserver([&](bool) { ADD_FAILURE() << "removed observer called"; });
  reachability.setReachable(true);  // no change, no call
  reachability.setReachable(false);
  EXPECT_EQ(heard, std::vector<bool>{false});
  EXPECT_EQ(reachability.observerCount(), 1u);
}

}  // namespace
}  // namespace quizdeck::platform
