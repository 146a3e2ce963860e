/*
 * One thread, started in the constructor, takes tasks from the deque in arrival order under the
 * mutex and runs each outside the lock, so dispatch never waits on a running task. The destructor
 * sets stopping_, drops queued tasks, wakes the thread and joins it.
 */
#include "analytics/AnalyticsOperationQueue.h"

namespace quizdeck {

AnalyticsOperationQueue::AnalyticsOperationQueue() : thread_([this] { run(); }) {}

AnalyticsOperationQueue::~AnalyticsOperationQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  cv_.notify_all();
  thread_.join();
}

void AnalyticsOperationQueue::dispatch(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  cv_.notify_one();
}

void AnalyticsOperationQueue::run() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
}

}  // namespace quizdeck
