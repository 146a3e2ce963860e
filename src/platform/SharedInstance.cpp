#include "platform/SharedInstance.h"

#include <vector>

namespace quizdeck::platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::function<void()>> resets;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void registerSharedReset(std::function<void()> reset) {
  std::lock_guard lock(registry().mutex);
  registry().resets.push_back(std::move(reset));
}

void resetSharedInstances() {
  std::vector<std::function<void()>> resets;
  {
    std::lock_guard lock(registry().mutex);
    resets = registry().resets;
  }
  // A reset destroys one object; its destructor may not create others.
  for (auto it = resets.rbegin(); it != resets.rend(); ++it) (*it)();
}

}  // namespace quizdeck::platform
