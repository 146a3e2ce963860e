/*
 * Moves state_ through launching, active, inactive, background and terminated. Each window report
 * funnels into resignActive, enterBackground or enterForeground, which return early unless the
 * state allows them. Every step posts its event and then tells the delegate.
 */
#include "platform/ApplicationLifecycle.h"

#include "platform/Events.h"
#include "platform/Platform.h"

namespace quizdeck::platform {

template <class Event>
void ApplicationLifecycle::post() {
  // Without an installed platform the event is dropped, but callers still tell the delegate.
  if (isInstalled()) events::post(notificationCenter(), Event{});
}

void ApplicationLifecycle::resignActive() {
  if (state_ != State::active) return;
  state_ = State::inactive;
  post<events::ApplicationWillResignActive>();
  if (delegate_) delegate_->applicationWillResignActive();
}

void ApplicationLifecycle::enterBackground() {
  // From active this first posts WillResignActive, so hiding an active window yields both events
  // in order.
  resignActive();
  if (state_ == State::background || state_ == State::terminated) return;
  // A window hidden before it was ever activated still leaves the screen.
  state_ = State::background;
  post<events::ApplicationDidEnterBackground>();
  if (delegate_) delegate_->applicationDidEnterBackground();
}

void ApplicationLifecycle::enterForeground() {
  if (state_ != State::background) return;
  state_ = State::inactive;
  post<events::ApplicationWillEnterForeground>();
  if (delegate_) delegate_->applicationWillEnterForeground();
}

void ApplicationLifecycle::windowActivated() {
  if (state_ == State::terminated || state_ == State::active) return;
  // Does nothing from launching or inactive, so the launch posts no WillEnterForeground; from
  // background it posts it before DidBecomeActive.
  enterForeground();
  state_ = State::active;
  post<events::ApplicationDidBecomeActive>();
  if (delegate_) delegate_->applicationDidBecomeActive();
}

void ApplicationLifecycle::windowDeactivated() {
  resignActive();
}

void ApplicationLifecycle::windowHidden() {
  if (state_ == State::terminated) return;
  enterBackground();
}

void ApplicationLifecycle::windowShown() {
  enterForeground();
}

void ApplicationLifecycle::willTerminate() {
  if (state_ == State::terminated) return;
  resignActive();
  state_ = State::terminated;
  post<events::ApplicationWillTerminate>();
  if (delegate_) delegate_->applicationWillTerminate();
}

}  // namespace quizdeck::platform
