#pragma once
// The main loop port on Qt's event loop: post() queues the function as an
// event for a receiver living in the GUI thread (safe from any thread);
// timers are QTimers owned by the returned handle.

#include <QObject>

#include "platform/MainLoop.h"

namespace quizdeck::qt {

class QtMainLoop final : public QObject, public platform::MainLoop {
  Q_OBJECT
 public:
  // Create in the GUI thread.
  QtMainLoop();
  void post(std::function<void()> fn) override;
  std::unique_ptr<platform::Timer> scheduleTimer(double seconds, bool repeats,
                                                 std::function<void()> fn) override;
};

}  // namespace quizdeck::qt
