#pragma once
// The application's lifecycle as the rest of the system sees it: active,
// inactive (shown but not taking input), in the background (not shown), and
// terminated. The shell reports what happens to its window (activated,
// deactivated, hidden or minimised, shown again, quit or session end); this
// object turns those reports into the application's lifecycle events
// (ApplicationNotifications.h), in
// the order a phone platform posts them, and tells its delegate.
//
// Every transition is reported once: a window hidden twice enters the
// background once; quit and session end together post ApplicationWillTerminate once,
// and nothing is posted after it. The first activation
// is the launch itself: it posts ApplicationDidBecomeActive but not
// ApplicationWillEnterForeground. Events go through the installed platform's
// notification centre. Main thread only.

#include "platform/ApplicationNotifications.h"

namespace quizdeck::platform {

// Told about each transition right after its notification was posted.
// Every operation is optional.
class ApplicationLifecycleDelegate {
 public:
  ApplicationLifecycleDelegate() = default;
  ApplicationLifecycleDelegate(const ApplicationLifecycleDelegate&) = delete;
  ApplicationLifecycleDelegate& operator=(const ApplicationLifecycleDelegate&) = delete;
  virtual ~ApplicationLifecycleDelegate() = default;

  virtual void applicationDidBecomeActive() {}
  virtual void applicationWillResignActive() {}
  virtual void applicationDidEnterBackground() {}
  virtual void applicationWillEnterForeground() {}
  virtual void applicationWillTerminate() {}
};

class ApplicationLifecycle final {
 public:
  enum class State { launching, active, inactive, background, terminated };

  ApplicationLifecycle() = default;
  ApplicationLifecycle(const ApplicationLifecycle&) = delete;
  ApplicationLifecycle& operator=(const ApplicationLifecycle&) = delete;

  // The delegate is not owned; set it to nullptr before it goes away.
  void setDelegate(ApplicationLifecycleDelegate* delegate) { delegate_ = delegate; }
  State state() const { return state_; }

  // The window became the one taking input. From the background it first
  // comes to the foreground (ApplicationWillEnterForeground), then becomes active.
  void windowActivated();
  // Another window took the input while this one stays shown: resign active.
  void windowDeactivated();
  // The window was hidden or minimised: resign active if needed, then enter
  // the background.
  void windowHidden();
  // The window is shown again (restored from minimised) but not yet active:
  // from the background this is the return to the foreground.
  void windowShown();
  // The user quit or the desktop session is ending: resign active if
  // active, then ApplicationWillTerminate (no background step, as for a phone app that
  // does not run in the background). Final.
  void willTerminate();

 private:
  template <class Event>
  void post();
  void resignActive();
  void enterBackground();
  void enterForeground();

  ApplicationLifecycleDelegate* delegate_ = nullptr;
  State state_ = State::launching;
};

}  // namespace quizdeck::platform
