#pragma once
// The names of the notifications the app's screens send one another through
// the platform's notification centre (no sender object).

namespace quizdeck {

// Answers were accepted (or found already submitted): the exam list and the
// results list reload.
inline constexpr const char* kQZNotificationSubmitSuccess = "QZNotificationSubmitSuccess";
// A QR sign-up went through: the exam list reloads.
inline constexpr const char* kQZNotificationSignupSuccess = "QZNotificationSignupSuccess";
// The exam clock: 30 seconds left, and time is up; user info "examId".
inline constexpr const char* kQZNotificationTimeLess30s = "QZNotificationTimeLess30s";
inline constexpr const char* kQZNotificationTimeout = "QZNotificationTimeout";

}  // namespace quizdeck
