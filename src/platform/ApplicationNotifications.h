#pragma once
// The names of the application's lifecycle notifications. The shell posts
// them (through ApplicationLifecycle) on the default notification centre, no
// sender, no user info, as the application launches, becomes active or
// inactive, returns to the foreground, goes to the background and
// terminates; the gateway engine, analytics and the question pager observe
// them. One definition here, so a poster and an observer can never disagree
// on a name.

namespace quizdeck::platform {

inline constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";
inline constexpr const char* kApplicationDidBecomeActiveNotification = "UIApplicationDidBecomeActiveNotification";
inline constexpr const char* kApplicationWillResignActiveNotification = "UIApplicationWillResignActiveNotification";

}  // namespace quizdeck::platform
