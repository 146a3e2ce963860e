#pragma once
// The names of the application's lifecycle notifications. The shell posts
// them on the default notification centre (no sender, no user info) as the
// application launches, returns to the foreground, goes to the background and
// terminates; the gateway engine and analytics observe them. One definition
// here, so a poster and an observer can never disagree on a name.

namespace quizdeck::platform {

inline constexpr const char* kApplicationDidFinishLaunchingNotification = "UIApplicationDidFinishLaunchingNotification";
inline constexpr const char* kApplicationWillEnterForegroundNotification =
    "UIApplicationWillEnterForegroundNotification";
inline constexpr const char* kApplicationDidEnterBackgroundNotification = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char* kApplicationWillTerminateNotification = "UIApplicationWillTerminateNotification";

}  // namespace quizdeck::platform
