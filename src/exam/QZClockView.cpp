/*
 * Counts down an exam's remaining time. setTimeInterval restarts a repeating one-second main-loop
 * timer, and each tick lands in timeFired. timeFired lowers the time and recomputes the text,
 * colour, icon and spoken announcement. It then raises changed and only afterwards posts the
 * 30-second and time-out notifications. A life guard lets a tick notice that an observer destroyed
 * the clock in the middle of it.
 */
#include "exam/QZClockView.h"

#include <algorithm>
#include <cmath>

#include "core/Utility.h"
#include "platform/Platform.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {

QZClockView::QZClockView(Rect frame) : frame_(frame) {}

QZClockView::~QZClockView() {
  // The guard ends before the timer stops. A tick still on the stack, such as one whose changed
  // observer destroys the clock, then finds its token dead and touches no member.
  alive_.end();
  invalidateTimer();
}

void QZClockView::setTimeInterval(double seconds) {
  invalidateTimer();
  // Two is added because the immediate tick below removes one at once: setTimeInterval(60) stores
  // 62 and shows 61.
  timeInterval_ = seconds + 2.0;
  timer_ = platform::mainLoop().scheduleTimer(1.0, true, [this] { timeFired(); });
  timeFired();
}

void QZClockView::invalidateTimer() {
  if (timer_) timer_->cancel();
  timer_.reset();
}

void QZClockView::timeFired() {
  timeInterval_ = std::max(timeInterval_ - 1.0, 0.0);
  const double t = timeInterval_;
  const auto whole = static_cast<std::int64_t>(std::trunc(t));
  warning_ = t <= kWarningSeconds;
  textColor_ = warning_ ? kWarningColor : kNormalColor;
  iconName_ = warning_ ? kWarningIcon : kNormalIcon;
  timeText_ = Utility::timeStringWithTimeInterval(whole);

  // Fractional times go by their whole part, so 30.5 seconds left gives whole 30 and posts the
  // 30-second notice once.
  const bool warn30 = t > 0 && t <= kWarningSeconds && whole == 30;
  const bool timeout = t <= 0;
  if (timeout) invalidateTimer();
  // Heard by a candidate who cannot see the clock turn yellow, at the same
  // ticks: the warning look (15 minutes), 5 minutes, 30 seconds, the end.
  const char* spoken = timeout             ? "考试时间已到"
                       : warn30            ? "考试时间还剩30秒"
                       : whole == 300      ? "考试时间还剩5分钟"
                       : whole == static_cast<std::int64_t>(kWarningSeconds) ? "考试时间还剩15分钟"
                                           : nullptr;
  if (spoken) {
    ++announcementCount_;
    announcement_ = spoken;
  }
  // The display is up to date before anyone hears of the tick; an observer
  // may stop or even destroy the clock.
  const auto token = alive_.token();
  changed.emit();
  if (!token.alive()) return;
  if (warn30) post(kQZNotificationTimeLess30s);
  if (!token.alive()) return;
  if (timeout) post(kQZNotificationTimeout);
}

void QZClockView::post(const char* name) {
  platform::notificationCenter().post(name, nullptr, nlohmann::json{{QZExamNotifications::kExamIdKey, examId_}});
}

std::optional<std::filesystem::path> QZClockView::iconImage() const {
  return OAKThemeManager::themeImage(iconName_);
}

std::optional<Font> QZClockView::font() {
  return OAKThemeManager::fontForTextTitle();
}

std::string QZClockView::accessibleText() const {
  const auto whole = static_cast<std::int64_t>(std::trunc(timeInterval_));
  const std::int64_t seconds = whole % 60;
  std::string text = "剩余时间 " + std::to_string(whole / 60) + "分";
  if (seconds < 10) text += "0";
  return text + std::to_string(seconds) + "秒";
}

}  // namespace quizdeck
