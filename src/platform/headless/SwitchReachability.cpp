/*
 * Stores the flag and notifies observers only when the value actually changes.
 */
#include "platform/headless/SwitchReachability.h"

namespace quizdeck::platform::headless {

void SwitchReachability::setReachable(bool reachable) {
  if (reachable == reachable_) return;
  reachable_ = reachable;
  notifyObservers(reachable);
}

}  // namespace quizdeck::platform::headless
