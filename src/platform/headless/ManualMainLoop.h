#pragma once
// A main loop that runs only when a test drives it.
//
// runUntilIdle() runs posted tasks and due timers until nothing is left and
// the worker (if attached) is idle; time does not move. advance() moves the
// virtual clock step by step, firing each timer at its due time. runUntil()
// is for tests that wait on real network transfers: it runs tasks as they are
// posted from other threads until the predicate holds or the real-time limit
// passes. post() is thread-safe; everything else belongs to the test thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/MainLoop.h"
#include "platform/headless/VirtualClock.h"

namespace quizdeck::platform::headless {

class HeadlessWorker;

class ManualMainLoop final : public MainLoop {
 public:
  explicit ManualMainLoop(std::shared_ptr<VirtualClock> clock);
  ~ManualMainLoop() override;

  void post(std::function<void()> fn) override;
  std::unique_ptr<Timer> scheduleTimer(double seconds, bool repeats,
                                       std::function<void()> fn) override;

  void attachWorker(std::shared_ptr<HeadlessWorker> worker) { worker_ = std::move(worker); }
  // Returns the number of tasks and timers run.
  int runUntilIdle();
  // Moves the clock forward by `seconds`, firing due timers in time order.
  void advance(double seconds);
  // Runs posted work until `done()` holds; false when `realSeconds` passed first.
  bool runUntil(const std::function<bool()>& done, double realSeconds = 10.0);
  std::size_t pendingTimers() const;

 private:
  struct TimerEntry {
    double due;
    double interval;
    bool repeats;
    std::shared_ptr<std::function<void()>> fn;
    std::shared_ptr<bool> alive;
  };
  class TimerHandle;
  bool runOnePosted();
  bool fireOneDueTimer();

  std::shared_ptr<VirtualClock> clock_;
  std::shared_ptr<HeadlessWorker> worker_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> posted_;
  std::multimap<std::pair<double, long>, TimerEntry> timers_;
  long timerSequence_ = 0;
};

// A real background thread whose idleness the loop can wait for.
class HeadlessWorker final : public Worker {
 public:
  HeadlessWorker();
  ~HeadlessWorker() override;
  void dispatch(std::function<void()> task) override;
  bool isIdle() const;
  void waitUntilIdle() const;

 private:
  void run();
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  std::deque<std::function<void()>> tasks_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quizdeck::platform::headless
