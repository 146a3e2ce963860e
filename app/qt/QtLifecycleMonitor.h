#pragma once
// Reports what the desktop does to the application's main window to the
// core's ApplicationLifecycle: the application taking or losing the input
// (any of its windows focused, so its own dialogs do not count as leaving),
// the main window minimised, hidden or shown again, and the end of the
// process (quit, the desktop session ending, or a termination signal turned
// into a quit). Main thread only.

#include <QObject>
#include <QPointer>

namespace quizdeck::platform {
class ApplicationLifecycle;
}

class QWidget;

namespace quizdeck::qt {

class QtLifecycleMonitor final : public QObject {
  Q_OBJECT
 public:
  // Follows `window` (not owned) for `lifecycle` (not owned, outlives this).
  QtLifecycleMonitor(QWidget* window, platform::ApplicationLifecycle& lifecycle);
  ~QtLifecycleMonitor() override;

  // SIGTERM, SIGINT and SIGHUP (how a desktop session or a service manager
  // ends a program) quit the application through its event loop, so the
  // termination is reported like a quit. Call once, after the application
  // object exists.
  static void quitOnTerminationSignals();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applicationStateChanged(Qt::ApplicationState state);
  void windowVisibilityChanged();

  QPointer<QWidget> window_;
  platform::ApplicationLifecycle& lifecycle_;
};

}  // namespace quizdeck::qt
