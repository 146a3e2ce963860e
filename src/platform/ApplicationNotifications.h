#pragma once
// The application's lifecycle events. The shell reports what happens to its
// window to ApplicationLifecycle, which posts them (no fields) as the
// application launches, becomes active or inactive, returns to the
// foreground, goes to the background and terminates; the gateway engine,
// analytics and the question pager observe them through events::observe.
// Each type's kName is the notification's name on the wire.

namespace quizdeck::events {

struct ApplicationDidFinishLaunching {
  static constexpr const char* kName = "UIApplicationDidFinishLaunchingNotification";
};
struct ApplicationWillEnterForeground {
  static constexpr const char* kName = "UIApplicationWillEnterForegroundNotification";
};
struct ApplicationDidEnterBackground {
  static constexpr const char* kName = "UIApplicationDidEnterBackgroundNotification";
};
struct ApplicationWillTerminate {
  static constexpr const char* kName = "UIApplicationWillTerminateNotification";
};
struct ApplicationDidBecomeActive {
  static constexpr const char* kName = "UIApplicationDidBecomeActiveNotification";
};
struct ApplicationWillResignActive {
  static constexpr const char* kName = "UIApplicationWillResignActiveNotification";
};

}  // namespace quizdeck::events
