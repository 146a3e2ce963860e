#pragma once
// The name of the notification the QR sign-up screen sends through the
// platform's notification centre (no sender object) when a sign-up went
// through; the exam list reloads on it. (The exam screens' notifications are
// named in exam/QZExamNotifications.h.)

namespace quizdeck {

inline constexpr const char* kQZNotificationSignupSuccess = "QZNotificationSignupSuccess";

}  // namespace quizdeck
