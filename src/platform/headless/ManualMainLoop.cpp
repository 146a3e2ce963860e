/*
 * Runs posted tasks and timers only when a test drives it, and measures time with a VirtualClock
 * rather than real time. post() appends to a deque under the mutex and wakes runUntil().
 * scheduleTimer() files each timer in a multimap keyed by due time and sequence number, and
 * returns a handle that shares the timer's alive flag. runUntilIdle() drains the loop and waits on
 * an attached HeadlessWorker, and advance() and runUntil() are built on it. HeadlessWorker runs
 * dispatched tasks on one background thread and signals after each one.
 */
#include "platform/headless/ManualMainLoop.h"

#include <chrono>

namespace quizdeck::platform::headless {

// Cancelling, by call or by destroying the handle, only clears the shared flag. The map entry
// stays until fireOneDueTimer() sweeps it out, and pendingTimers() skips it in the meantime.
class ManualMainLoop::TimerHandle final : public Timer {
 public:
  explicit TimerHandle(std::shared_ptr<bool> alive) : alive_(std::move(alive)) {}
  ~TimerHandle() override { cancel(); }
  void cancel() override { *alive_ = false; }
  bool isValid() const override { return *alive_; }

 private:
  std::shared_ptr<bool> alive_;
};

ManualMainLoop::ManualMainLoop(std::shared_ptr<VirtualClock> clock) : clock_(std::move(clock)) {}
ManualMainLoop::~ManualMainLoop() = default;

void ManualMainLoop::post(std::function<void()> fn) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(fn));
  }
  cv_.notify_all();
}

std::unique_ptr<Timer> ManualMainLoop::scheduleTimer(double seconds, bool repeats,
                                                     std::function<void()> fn) {
  auto alive = std::make_shared<bool>(true);
  // A negative delay is clamped to zero, so the timer is due at once and fires on the next
  // runUntilIdle().
  const double interval = seconds < 0 ? 0 : seconds;
  std::lock_guard lock(mutex_);
  // The sequence number breaks ties, so timers due at the same instant fire in the order they were
  // scheduled.
  timers_.emplace(std::make_pair(clock_->now() + interval, timerSequence_++),
                  TimerEntry{clock_->now() + interval, interval, repeats,
                             std::make_shared<std::function<void()>>(std::move(fn)), alive});
  return std::make_unique<TimerHandle>(alive);
}

// The task is moved out and the lock is dropped before it runs, so the task can post() more work
// without blocking on mutex_.
bool ManualMainLoop::runOnePosted() {
  std::function<void()> fn;
  {
    std::lock_guard lock(mutex_);
    if (posted_.empty()) return false;
    fn = std::move(posted_.front());
    posted_.pop_front();
  }
  fn();
  return true;
}

// Fires at most the earliest timer due at or before the clock. A repeating timer is re-filed
// before its callback runs, outside the lock, so the callback can cancel it. Example: interval 5
// and due 100 re-file it at 105; a zero interval re-files it 0.001 later.
bool ManualMainLoop::fireOneDueTimer() {
  TimerEntry entry;
  {
    std::lock_guard lock(mutex_);
    // Drop cancelled timers first.
    for (auto it = timers_.begin(); it != timers_.end();) {
      if (!*it->second.alive) it = timers_.erase(it);
      else ++it;
    }
    if (timers_.empty() || timers_.begin()->first.first > clock_->now()) return false;
    entry = timers_.begin()->second;
    timers_.erase(timers_.begin());
    if (entry.repeats) {
      TimerEntry next = entry;
      // A zero interval repeating timer would never let time move; treat it
      // as firing once per advance step.
      next.due = entry.due + (entry.interval > 0 ? entry.interval : 1e-3);
      timers_.emplace(std::make_pair(next.due, timerSequence_++), next);
    } else {
      *entry.alive = false;
    }
  }
  (*entry.fn)();
  return true;
}

// Each pass runs all posted tasks, then at most one due timer. A pass that runs nothing waits for
// a busy worker and retries, and it stops only when, under the lock, no post() from another thread
// has arrived.
int ManualMainLoop::runUntilIdle() {
  int ran = 0;
  for (;;) {
    bool did = false;
    while (runOnePosted()) {
      ++ran;
      did = true;
    }
    if (fireOneDueTimer()) {
      ++ran;
      did = true;
    }
    if (!did) {
      if (worker_ && !worker_->isIdle()) {
        worker_->waitUntilIdle();
        continue;
      }
      std::lock_guard lock(mutex_);
      if (posted_.empty()) break;
    }
  }
  return ran;
}

// Example: at clock 100, advance(10) with a timer due at 103 and interval 4 fires at 103 and at
// 107. The next due time, 111, is past the target, so the clock is set to 110. A timer due exactly
// at the target fires in the final runUntilIdle().
void ManualMainLoop::advance(double seconds) {
  const double target = clock_->now() + seconds;
  for (;;) {
    runUntilIdle();
    double nextDue = target;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [key, entry] : timers_) {
        if (*entry.alive) {
          nextDue = std::min(nextDue, key.first);
          break;
        }
      }
    }
    if (nextDue >= target) break;
    // An overdue timer leaves the clock where it is, so the clock never moves backwards here.
    if (nextDue > clock_->now()) clock_->set(nextDue);
    fireOneDueTimer();
  }
  clock_->set(target);
  runUntilIdle();
}

// Waits in real steady-clock time, and timers fire only if they are already due. After each drain
// it sleeps until post() adds work or the deadline passes, then gives done() one last check.
// Example: realSeconds 0.25 gives 250 ms.
bool ManualMainLoop::runUntil(const std::function<bool()>& done, double realSeconds) {
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long>(realSeconds * 1000));
  for (;;) {
    runUntilIdle();
    if (done()) return true;
    std::unique_lock lock(mutex_);
    if (!cv_.wait_until(lock, deadline, [&] { return !posted_.empty(); })) {
      lock.unlock();
      runUntilIdle();
      return done();
    }
  }
}

std::size_t ManualMainLoop::pendingTimers() const {
  std::lock_guard lock(mutex_);
  std::size_t n = 0;
  for (const auto& [key, entry] : timers_)
    if (*entry.alive) ++n;
  return n;
}

// thread_ is declared last, so the mutex, queue and flags that run() uses exist before the thread
// starts.
HeadlessWorker::HeadlessWorker() : thread_([this] { run(); }) {}

HeadlessWorker::~HeadlessWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void HeadlessWorker::dispatch(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  cv_.notify_all();
}

bool HeadlessWorker::isIdle() const {
  std::lock_guard lock(mutex_);
  return tasks_.empty() && !busy_;
}

void HeadlessWorker::waitUntilIdle() const {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [&] { return tasks_.empty() && !busy_; });
}

// busy_ stays true while a task runs unlocked, so waiters do not see idle between pop and finish.
// On stop, run() still works through every queued task before it returns, so the destructor's join
// waits for them.
void HeadlessWorker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    cv_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
    if (tasks_.empty() && stopping_) return;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    busy_ = true;
    lock.unlock();
    task();
    lock.lock();
    busy_ = false;
    cv_.notify_all();
  }
}

}  // namespace quizdeck::platform::headless
