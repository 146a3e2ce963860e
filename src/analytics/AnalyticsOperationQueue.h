#pragma once
// The analytics subsystem's own operation queue: one thread that runs its
// tasks in order. The upload worker blocks on it, so it is kept apart from
// the platform's shared worker. Destruction waits for the running task and
// drops those not started. Thread-safe.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/MainLoop.h"

namespace quizdeck {

class AnalyticsOperationQueue final : public platform::Worker {
 public:
  AnalyticsOperationQueue();
  ~AnalyticsOperationQueue() override;
  void dispatch(std::function<void()> task) override;

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quizdeck
