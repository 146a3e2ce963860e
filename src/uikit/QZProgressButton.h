#pragma once
// The wide action button at the bottom of the exam entry screen. Its owner
// sets a numeric state and the button shows that state's title, allows or
// refuses taps and fills its progress bar:
//   0 "开始下载试卷" (tappable, bar empty)      1 "正在下载试卷" (not tappable)
//   2 "我要考试" (tappable, bar full)           3 "已通过PC参与考试" (not tappable)
//   4 "获取考试状态失败，请点我重试" (tappable) 5 "请稍等" (tappable)
// Any other state is stored and changes nothing else; states other than 0
// and 2 leave the bar as it was. While in state 1 a tap never reaches the
// delegate, even when the owner made the button tappable.
//
// The bar is drawn behind the title in the theme's navigation-bar colour over
// a grey ground, from the left edge. Raises `changed` on every visible change.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "uikit/ChangeSignal.h"
#include "uikit/Color.h"

namespace quizdeck {

class QZProgressButtonDelegate {
 public:
  virtual ~QZProgressButtonDelegate() = default;
  // Optional: a delegate that does not override it receives nothing.
  virtual void progressButtonClicked() {}
};

class QZProgressButton final {
 public:
  static constexpr double kRuleWidth = 0.5;

  QZProgressButton();
  QZProgressButton(const QZProgressButton&) = delete;
  QZProgressButton& operator=(const QZProgressButton&) = delete;

  std::int64_t state() const { return state_; }
  void setState(std::int64_t state);
  const std::string& title() const { return title_; }
  // Replaces the title shown now (the owner's "重新下载" after a failure);
  // the next setState() puts its own title back.
  void setTitle(const std::string& title);
  // Fraction of the width the bar fills, clamped to 0...1.
  double progress() const { return progress_; }
  void setProgress(double fraction);
  // The bar's width for a button `width` points wide.
  double progressWidth(double width) const { return width * progress_; }

  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // The weakly held delegate.
  void setDelegate(std::weak_ptr<QZProgressButtonDelegate> delegate) { delegate_ = std::move(delegate); }

  // A tap (touch up inside) from the shell: reaches the delegate when the
  // button is tappable and its state is not 1.
  void click();

  // The look: ground, bar (none: the shell's default accent), title, top rule.
  static Color backgroundColor() { return Color::white(154.0 / 255.0); }
  static Color titleColor() { return Color::white(1); }
  static Color ruleColor() { return Color::white(0.7); }
  static std::optional<Color> progressColor();

  ChangeSignal changed;

 private:
  std::int64_t state_ = 0;
  std::string title_;
  double progress_ = 0;
  bool enabled_ = true;
  std::weak_ptr<QZProgressButtonDelegate> delegate_;
};

}  // namespace quizdeck
