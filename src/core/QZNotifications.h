#pragma once
// The event the QR sign-up screen posts when a sign-up went through; the
// exam list reloads on it. (The exam screens' events are in
// exam/QZExamNotifications.h; post and observe them with platform/Events.h.)

namespace quizdeck::events {

struct SignupSucceeded {
  static constexpr const char* kName = "QZNotificationSignupSuccess";
};

}  // namespace quizdeck::events
