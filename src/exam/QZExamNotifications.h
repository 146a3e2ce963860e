#pragma once
// Names of the notifications the exam screens post and observe, and the
// application lifecycle notifications the question pager follows. Every
// notification goes through the platform's notification centre with no
// object; the clock's two carry the user-info key "examId".

namespace quizdeck {

struct QZExamNotifications {
  // The answers of an exam were accepted (or the server already held them),
  // or a start call found the paper reassigned: the lists reload.
  static constexpr const char* kSubmitSuccess = "QZNotificationSubmitSuccess";
  // From the exam clock: thirty seconds left / no time left.
  static constexpr const char* kTimeLess30s = "QZNotificationTimeLess30s";
  static constexpr const char* kTimeout = "QZNotificationTimeout";
  static constexpr const char* kExamIdKey = "examId";

  // Posted by the shell as the application's window changes state.
  static constexpr const char* kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
  static constexpr const char* kDidEnterBackground = "UIApplicationDidEnterBackgroundNotification";
  static constexpr const char* kWillTerminate = "UIApplicationWillTerminateNotification";
};

}  // namespace quizdeck
