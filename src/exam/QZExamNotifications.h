#pragma once
// The events the exam screens post and observe (through platform/Events.h).
// The lifecycle events the question pager follows are in
// platform/ApplicationNotifications.h.

#include <string>

#include "platform/ApplicationNotifications.h"
#include "platform/NotificationCenter.h"

namespace quizdeck::events {

// The answers of an exam were accepted (or the server already held them),
// or a start call found the paper reassigned: the lists reload.
struct ExamSubmitted {
  static constexpr const char* kName = "QZNotificationSubmitSuccess";
};

// The exam clocks' events carry the exam's id as the user-info key
// "examId"; a notification without a string there decodes to an empty id,
// which no screen's exam has.
namespace examclock {
inline constexpr const char* kExamIdKey = "examId";
inline nlohmann::json userInfo(const std::string& examId) { return nlohmann::json{{kExamIdKey, examId}}; }
inline std::string examIdOf(const platform::Notification& note) {
  if (!note.userInfo.is_object()) return {};
  auto it = note.userInfo.find(kExamIdKey);
  return it != note.userInfo.end() && it->is_string() ? it->get<std::string>() : std::string();
}
}  // namespace examclock

// Thirty seconds of the exam are left.
struct ExamThirtySecondsLeft {
  static constexpr const char* kName = "QZNotificationTimeLess30s";
  std::string examId;
  void encode(platform::Notification& note) const { note.userInfo = examclock::userInfo(examId); }
  static ExamThirtySecondsLeft decode(const platform::Notification& note) { return {examclock::examIdOf(note)}; }
};

// No time of the exam is left.
struct ExamTimedOut {
  static constexpr const char* kName = "QZNotificationTimeout";
  std::string examId;
  void encode(platform::Notification& note) const { note.userInfo = examclock::userInfo(examId); }
  static ExamTimedOut decode(const platform::Notification& note) { return {examclock::examIdOf(note)}; }
};

}  // namespace quizdeck::events
