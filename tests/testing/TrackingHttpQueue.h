#pragma once
// A request queue that forwards every request to a real one and keeps the
// operations, so a test proves "nothing else happened" without waiting:
// settle() runs the manual main loop until every operation the code queued
// has ended (its callback ran or it was cancelled) and nothing is left to
// run. A request queued from a callback is followed too. Everything else is
// forwarded unchanged.

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/HttpQueue.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/ManualMainLoop.h"

namespace quizdeck::testing {

class TrackingHttpQueue final : public platform::HttpQueue {
 public:
  explicit TrackingHttpQueue(std::shared_ptr<platform::HttpQueue> inner);
  // Gives `platform` a fresh cookie jar and a real libcurl queue tracked by
  // a new TrackingHttpQueue, installs it (which resets the shared
  // instances) and returns the tracking queue.
  static std::shared_ptr<TrackingHttpQueue> installOverCurl(platform::headless::HeadlessPlatform& platform);

  std::shared_ptr<platform::HttpOperation> enqueue(platform::HttpRequest request, Completion completion,
                                                   Failure failure) override;
  void setNetworkAvailable(bool available) override { inner_->setNetworkAvailable(available); }
  bool isNetworkAvailable() const override { return inner_->isNetworkAvailable(); }
  void setDefaultTimeout(double seconds) override { inner_->setDefaultTimeout(seconds); }
  void cancelAll() override { inner_->cancelAll(); }

  // The number of requests queued so far.
  std::size_t count() const;
  // Runs `loop` until every queued operation has ended, then until idle.
  // false when that took longer than `realSeconds`.
  bool settle(platform::headless::ManualMainLoop& loop, double realSeconds = 10.0);

 private:
  bool allEnded() const;

  std::shared_ptr<platform::HttpQueue> inner_;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<platform::HttpOperation>> operations_;
};

}  // namespace quizdeck::testing
