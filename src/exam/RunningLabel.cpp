/*
 * setText measures the doubled text and arms a repeating main-loop timer whose period equals one
 * run; both the timer and setText call startTimer, which publishes the next run.
 */
#include "exam/RunningLabel.h"

#include "platform/Platform.h"

namespace quizdeck {

RunningLabel::RunningLabel(double height) : height_(height) {}

RunningLabel::~RunningLabel() {
  if (timer_) timer_->cancel();
}

void RunningLabel::setText(const std::string& text) {
  setText(text, kDefaultFont, kDefaultColor);
}

void RunningLabel::setText(const std::string& text, Font font) {
  setText(text, font, kDefaultColor);
}

void RunningLabel::setText(const std::string& text, Font font, Color color) {
  text_ = text;
  shown_ = text + text;
  font_ = font;
  color_ = color;
  contentWidth_ = platform::textMetrics().widthForText(shown_, font.pointSize);
  offsetX_ = fromX_ = toX_ = 0;
  seconds_ = 0;
  // Dropping the old timer first keeps a new text from leaving two timers driving runs.
  if (timer_) timer_->cancel();
  timer_.reset();
  // Nothing to run: a repeating timer of period 0 would never let the loop go.
  if (contentWidth_ <= 0) {
    changed.emit();
    return;
  }
  timer_ = platform::mainLoop().scheduleTimer(contentWidth_ / kPointsPerSecondDivisor, true, [this] { startTimer(); });
  startTimer();
}

void RunningLabel::startTimer() {
  const double half = contentWidth_ / 2;
  if (offsetX_ >= half) offsetX_ = 0;
  fromX_ = offsetX_;
  toX_ = half;
  // A copy 200 points wide gives a content width of 400: half is 200, covered in 4 seconds, which
  // is 50 points per second.
  seconds_ = contentWidth_ / kPointsPerSecondDivisor;
  offsetX_ = toX_;
  ++runs_;
  changed.emit();
}

}  // namespace quizdeck
