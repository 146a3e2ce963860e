/*
 * Wraps a real HttpQueue and keeps every operation it hands out, so settle() can run the manual
 * loop until all of them report finished. installOverCurl puts such a wrapper over a libcurl queue
 * into a headless platform; the other overrides forward to the inner queue.
 */
#include "testing/TrackingHttpQueue.h"

#include <utility>

#include "platform/CookieJar.h"
#include "platform/desktop/CurlHttpQueue.h"

namespace quizdeck::testing {

TrackingHttpQueue::TrackingHttpQueue(std::shared_ptr<platform::HttpQueue> inner) : inner_(std::move(inner)) {}

std::shared_ptr<TrackingHttpQueue> TrackingHttpQueue::installOverCurl(platform::headless::HeadlessPlatform& platform) {
  // The jar is made first because the curl queue is built with it.
  platform.cookieJar = std::make_shared<platform::CookieJar>(platform.clock);
  auto queue = std::make_shared<TrackingHttpQueue>(
      std::make_shared<platform::desktop::CurlHttpQueue>(platform.loop, platform.cookieJar));
  platform.httpQueue = queue;
  platform.install();
  return queue;
}

std::shared_ptr<platform::HttpOperation> TrackingHttpQueue::enqueue(platform::HttpRequest request,
                                                                   Completion completion, Failure failure) {
  // The inner queue is called outside the lock, so a call back into enqueue from it cannot block
  // on mutex_; a null operation is not tracked.
  auto op = inner_->enqueue(std::move(request), std::move(completion), std::move(failure));
  std::lock_guard lock(mutex_);
  if (op) operations_.push_back(op);
  return op;
}

std::size_t TrackingHttpQueue::count() const {
  std::lock_guard lock(mutex_);
  return operations_.size();
}

bool TrackingHttpQueue::allEnded() const {
  std::lock_guard lock(mutex_);
  for (const auto& op : operations_) {
    if (!op->isFinished()) return false;
  }
  return true;
}

bool TrackingHttpQueue::settle(platform::headless::ManualMainLoop& loop, double realSeconds) {
  // runUntilIdle then runs what the last completions queued; allEnded is checked again because
  // that run may have queued new requests.
  const bool ended = loop.runUntil([this] { return allEnded(); }, realSeconds);
  loop.runUntilIdle();
  return ended && allEnded();
}

}  // namespace quizdeck::testing
