#pragma once
// `quizdeck --check-startup`: proves that the app starts for a user. The app
// starts as always; this check waits until the sign-on page has loaded in the
// window (the sign-on screen is the root, its web view is shown, its page is
// the sign-on form's address and holds a form), then quits the event loop
// with status 0 and prints "startup check: ...". When that has not happened
// within the time allowed it quits with status 1 and prints what it saw
// instead (no sign-on screen, the page it reached, an alert). Main thread
// only.

#include <QObject>
#include <QString>
#include <QTimer>

namespace quizdeck::qt {

class ShellApplication;

class StartupCheck final : public QObject {
 public:
  StartupCheck(ShellApplication& shell, int timeoutSeconds);

  // Starts watching; the verdict ends the event loop.
  void start();

 private:
  void poll();
  void finish(int status, const QString& message);

  ShellApplication& shell_;
  int timeoutSeconds_;
  QTimer poller_;
  QTimer deadline_;
  bool asking_ = false;
  bool done_ = false;
  QString seen_ = "the window has not drawn the sign-on screen yet";
};

}  // namespace quizdeck::qt
