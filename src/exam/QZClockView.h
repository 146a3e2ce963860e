#pragma once
// The exam's countdown clock, drawn in the question pager's navigation bar:
// a clock icon and the remaining time as "MM:SS" (total minutes, at least
// two digits). It ticks once a second on a main-loop timer, turns to the
// warning look (yellow text, warning icon) at 15 minutes and below, posts
// QZNotificationTimeLess30s on the tick that brings it to 30 whole seconds
// and QZNotificationTimeout when it reaches 0, where it stops. Both
// notifications carry the user info {"examId": <examId>} ("" when unset).
//
// The clock does not keep time itself: its owner recomputes the remaining
// time and calls setTimeInterval() again (after the application was away).
// setTimeInterval(v) ticks at once, showing v + 1, so the time-out comes
// about a second after v has run out. Destroying the clock stops its timer; a
// notification observer may destroy the clock. Raises `changed` on every
// tick. Main thread only.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "exam/QZExamNotifications.h"
#include "platform/MainLoop.h"
#include "uikit/ChangeSignal.h"
#include "uikit/Color.h"
#include "uikit/Font.h"
#include "uikit/Rect.h"
#include "support/LifeGuard.h"

namespace quizdeck {

inline constexpr const char* kQZNotificationTimeLess30s = QZExamNotifications::kTimeLess30s;
inline constexpr const char* kQZNotificationTimeout = QZExamNotifications::kTimeout;

class QZClockView final {
 public:
  static constexpr double kWarningSeconds = 900;
  static constexpr const char* kNormalIcon = "naviBar/navigationbar_btn_time_normal";
  static constexpr const char* kWarningIcon = "naviBar/navigationbar_btn_time_warning";
  static constexpr Color kNormalColor = Color::white(1);
  static constexpr Color kWarningColor = Color::rgb(244, 255, 60);

  // A clock laid out in `frame`: the square icon on the left, the text in
  // the rest.
  explicit QZClockView(Rect frame);
  ~QZClockView();
  QZClockView(const QZClockView&) = delete;
  QZClockView& operator=(const QZClockView&) = delete;

  // (Re)starts the countdown from `seconds` (may be negative: time used up).
  void setTimeInterval(double seconds);
  // One tick: one second less (never below 0), new look, notifications.
  void timeFired();
  // Stops the timer; the display keeps its last text and look.
  void invalidateTimer();
  bool isCounting() const { return timer_ != nullptr; }

  double timeInterval() const { return timeInterval_; }
  const std::string& examId() const { return examId_; }
  void setExamId(std::string examId) { examId_ = std::move(examId); }

  // What is shown.
  const Rect& frame() const { return frame_; }
  Rect iconFrame() const { return {0, 0, frame_.height, frame_.height}; }
  Rect timeLabelFrame() const { return {frame_.height, 0, frame_.width - frame_.height, frame_.height}; }
  const std::string& timeText() const { return timeText_; }
  const Color& textColor() const { return textColor_; }
  bool isWarning() const { return warning_; }
  const std::string& iconName() const { return iconName_; }
  // The icon's file in the current theme; none without one.
  std::optional<std::filesystem::path> iconImage() const;
  // The theme's title font; none without a theme.
  static std::optional<Font> font();
  // The remaining time as read aloud: "剩余时间 12分05秒".
  std::string accessibleText() const;
  // Counts the announcements assistive technology should make (at 15
  // minutes, 5 minutes and 30 seconds left, and at the end of the time),
  // with the newest text.
  int announcementCount() const { return announcementCount_; }
  const std::string& announcement() const { return announcement_; }

  ChangeSignal changed;

 private:
  void post(const char* name);

  Rect frame_;
  double timeInterval_ = 0;
  std::string examId_;
  std::unique_ptr<platform::Timer> timer_;
  std::string timeText_;
  Color textColor_ = kNormalColor;
  bool warning_ = false;
  std::string iconName_ = kNormalIcon;
  int announcementCount_ = 0;
  std::string announcement_;
  support::LifeGuard alive_;
};

}  // namespace quizdeck
