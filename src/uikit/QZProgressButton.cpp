#include "uikit/QZProgressButton.h"

#include <algorithm>
#include <cmath>

#include "uikit/OAKThemeManager.h"

namespace quizdeck {

namespace {

struct StateLook {
  std::int64_t state;
  const char* title;
  bool enabled;
  double progress;  // negative: leave the bar as it is
};

constexpr StateLook kLooks[] = {
    {0, "开始下载试卷", true, 0.0},
    {1, "正在下载试卷", false, -1},
    {2, "我要考试", true, 1.0},
    {3, "已通过PC参与考试", false, -1},
    {4, "获取考试状态失败，请点我重试", true, -1},
    {5, "请稍等", true, -1},
};

}  // namespace

QZProgressButton::QZProgressButton() { setState(0); }

void QZProgressButton::setState(std::int64_t state) {
  state_ = state;
  const auto* look = std::find_if(std::begin(kLooks), std::end(kLooks),
                                  [state](const StateLook& l) { return l.state == state; });
  if (look == std::end(kLooks)) return;
  title_ = look->title;
  enabled_ = look->enabled;
  if (look->progress >= 0) progress_ = look->progress;
  changed.emit();
}

void QZProgressButton::setTitle(const std::string& title) {
  title_ = title;
  changed.emit();
}

void QZProgressButton::setProgress(double fraction) {
  // A download reporting more than it promised (or nothing known, NaN) must
  // not draw a bar outside the button.
  progress_ = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
  changed.emit();
}

void QZProgressButton::setEnabled(bool enabled) {
  enabled_ = enabled;
  changed.emit();
}

void QZProgressButton::click() {
  if (!enabled_ || state_ == 1) return;
  if (auto delegate = delegate_.lock()) delegate->progressButtonClicked();
}

std::optional<Color> QZProgressButton::progressColor() {
  // The bar carries the navigation bar's own colour: the white button tint
  // would hide the white title once the bar is full.
  return OAKThemeManager::colorForNaviBarBarTint();
}

}  // namespace quizdeck
