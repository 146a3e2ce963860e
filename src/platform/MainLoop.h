#pragma once
// The main loop: the one thread that runs every screen, record, store and
// service object.
//
// post() is the only operation that may be called from any thread; it is how
// network completions and background work come back to the main thread.
// Timers are created and cancelled on the main thread and fire there.
// Implementations: Qt's event loop (app/qt), a blocking queue for command-line
// programs (desktop/ThreadMainLoop) and a manually driven loop for tests
// (headless/ManualMainLoop).

#include <functional>
#include <memory>

namespace quizdeck::platform {

// A scheduled timer. Destroying the handle cancels the timer; cancel() may be
// called more than once. A cancelled timer never fires again.
class Timer {
 public:
  Timer() = default;
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;
  virtual ~Timer() = default;
  virtual void cancel() = 0;
  virtual bool isValid() const = 0;
};

class MainLoop {
 public:
  MainLoop() = default;
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;
  virtual ~MainLoop() = default;

  // Queues fn to run on the main thread after everything queued before it.
  // Thread-safe. Never runs fn synchronously inside post().
  virtual void post(std::function<void()> fn) = 0;

  // Runs fn on the main thread after `seconds` (>= 0), and again every
  // `seconds` when `repeats`. The returned handle owns the timer.
  virtual std::unique_ptr<Timer> scheduleTimer(double seconds, bool repeats,
                                               std::function<void()> fn) = 0;
};

// A background worker for slow file work (deleting packages). Tasks run in
// order on one thread other than the main thread; they report back through
// MainLoop::post. Thread-safe.
class Worker {
 public:
  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  virtual ~Worker() = default;
  virtual void dispatch(std::function<void()> task) = 0;
};

}  // namespace quizdeck::platform
