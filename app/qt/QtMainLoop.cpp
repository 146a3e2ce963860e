/*
 * Implements MainLoop on Qt. post queues a function to run on this object's thread. scheduleTimer
 * wraps a QTimer in a handle whose destruction disposes of the timer through deleteLater.
 */
#include "QtMainLoop.h"

#include <QPointer>
#include <QTimer>

#include <cmath>

namespace quizdeck::qt {
namespace {

class QtTimer final : public platform::Timer {
 public:
  QtTimer(double seconds, bool repeats, std::function<void()> fn) : timer_(new QTimer) {
    timer_->setSingleShot(!repeats);
    timer_->setTimerType(Qt::PreciseTimer);
    // Negative delays clamp to zero and seconds round to whole milliseconds: 0.0015 s gives 2 ms.
    timer_->setInterval(static_cast<int>(std::lround(std::max(0.0, seconds) * 1000.0)));
    QObject::connect(timer_, &QTimer::timeout, [timer = timer_.data(), repeats, fn = std::move(fn)] {
      // A one-shot timer is spent before its function runs, so isValid() is
      // false inside it, as on the other loops.
      if (!repeats) timer->stop();
      fn();
    });
    timer_->start();
  }
  ~QtTimer() override {
    // Deferred deletion keeps the QTimer alive if the handle is dropped while its timeout is still
    // being delivered.
    if (timer_) timer_->deleteLater();
  }
  void cancel() override {
    if (timer_) timer_->stop();
  }
  bool isValid() const override { return timer_ && timer_->isActive(); }

 private:
  QPointer<QTimer> timer_;
};

}  // namespace

QtMainLoop::QtMainLoop() = default;

void QtMainLoop::post(std::function<void()> fn) {
  // A queued call always runs later from the event loop, even when post is called on the main
  // thread, never inside the caller.
  QMetaObject::invokeMethod(this, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

std::unique_ptr<platform::Timer> QtMainLoop::scheduleTimer(double seconds, bool repeats,
                                                           std::function<void()> fn) {
  return std::make_unique<QtTimer>(seconds, repeats, std::move(fn));
}

}  // namespace quizdeck::qt
