#pragma once
// Reachability that tests switch by hand. setReachable() notifies the
// observers at once (on the calling, main thread) when the state changes.

#include "platform/Reachability.h"

namespace quizdeck::platform::headless {

class SwitchReachability final : public Reachability {
 public:
  explicit SwitchReachability(bool reachable = true) : reachable_(reachable) {}
  bool isReachable() const override { return reachable_; }
  void setReachable(bool reachable);

 private:
  bool reachable_;
};

}  // namespace quizdeck::platform::headless
