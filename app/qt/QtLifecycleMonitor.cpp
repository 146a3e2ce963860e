/*
 * Passes what happens to the application and its main window on to ApplicationLifecycle. Qt's
 * application-state changes, the window's show, hide and minimise events, quitting and session-end
 * requests each become a lifecycle call. The constructor connects the signals, installs the
 * window's event filter and reports a window that is already active; the destructor removes the
 * filter. A termination signal only writes one byte to a socket pair. A QSocketNotifier on the
 * event loop reads that byte and quits, so aboutToQuit then reports willTerminate like any quit.
 */
#include "QtLifecycleMonitor.h"

#include <QApplication>
#include <QEvent>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/ApplicationLifecycle.h"

namespace quizdeck::qt {
namespace {

// Both ends start at -1. A non-negative read end means the signal route is already installed, so a
// second call to quitOnTerminationSignals returns early.
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here: the event loop does the rest.
  [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

}  // namespace

QtLifecycleMonitor::QtLifecycleMonitor(QWidget* window, platform::ApplicationLifecycle& lifecycle)
    : window_(window), lifecycle_(lifecycle) {
  if (window_) window_->installEventFilter(this);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &QtLifecycleMonitor::applicationStateChanged);
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { lifecycle_.willTerminate(); });
  // The session manager asks for the data to be committed before it ends
  // the session: the last moment the process is sure to run.
#ifndef QT_NO_SESSIONMANAGER
  connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { lifecycle_.willTerminate(); },
          Qt::DirectConnection);
#endif
  // A window that is already shown and focused when the monitor is made gets no state change or
  // Show event later, so its activation is reported here.
  if (window_ && window_->isVisible() && !window_->isMinimized() && QGuiApplication::applicationState() == Qt::ApplicationActive)
    lifecycle_.windowActivated();
}

QtLifecycleMonitor::~QtLifecycleMonitor() {
  if (window_) window_->removeEventFilter(this);
}

void QtLifecycleMonitor::applicationStateChanged(Qt::ApplicationState state) {
  switch (state) {
    case Qt::ApplicationActive:
      // A minimised window cannot take input; its restoring activates it.
      if (window_ && window_->isMinimized()) return;
      lifecycle_.windowActivated();
      break;
    case Qt::ApplicationInactive:
      lifecycle_.windowDeactivated();
      break;
    case Qt::ApplicationHidden:
    case Qt::ApplicationSuspended:
      lifecycle_.windowHidden();
      break;
  }
}

void QtLifecycleMonitor::windowVisibilityChanged() {
  if (!window_) return;
  if (!window_->isVisible() || window_->isMinimized()) {
    lifecycle_.windowHidden();
    return;
  }
  lifecycle_.windowShown();
  // A window restored from minimised is reported active here, since applicationStateChanged
  // skipped it while it was minimised.
  if (window_->isActiveWindow() || QGuiApplication::applicationState() == Qt::ApplicationActive)
    lifecycle_.windowActivated();
}

bool QtLifecycleMonitor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Hide:
      case QEvent::Show:
      case QEvent::WindowStateChange:
        windowVisibilityChanged();
        break;
      default:
        break;
    }
  }
  // Events are only observed, never consumed: the base filter passes every one on.
  return QObject::eventFilter(watched, event);
}

void QtLifecycleMonitor::quitOnTerminationSignals() {
  if (signalPipe[0] >= 0) return;
  // If the socket pair cannot be made, nothing is installed and the three signals keep their
  // default action.
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char byte = 0;
    [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
    // Quitting through the event loop emits aboutToQuit, which the constructor turns into
    // willTerminate.
    QCoreApplication::quit();
  });
  struct sigaction action {};
  action.sa_handler = onTerminationSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESTART lets system calls interrupted by the signal resume instead of failing with EINTR.
  action.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace quizdeck::qt
