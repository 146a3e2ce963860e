#pragma once
// A one-line label whose text runs to the left for ever: the text is shown
// twice in a row inside a clipping strip, the strip scrolls by one copy at 50
// points per second and then jumps back to the start, which looks seamless.
// Each scroll is one animation from scrollFromX to scrollToX over
// scrollSeconds that the shell plays; contentOffsetX is already the end value
// (as a view property is during its animation). A repeating main-loop timer
// starts the next run; destroying the label stops it. An empty text does not
// run. Raises `changed` on every new text and every run. Main thread only.

#include <memory>
#include <string>

#include "platform/MainLoop.h"
#include "uikit/ChangeSignal.h"
#include "uikit/Color.h"
#include "uikit/Font.h"

namespace quizdeck {

class RunningLabel final {
 public:
  static constexpr double kPointsPerSecondDivisor = 100;
  static constexpr Font kDefaultFont{17};
  static constexpr Color kDefaultColor = Color::white(50.0 / 255.0);
  static constexpr Color kBackgroundColor = Color::rgb(206, 234, 224);

  // A label `height` points high (the strip's width is the shell's).
  explicit RunningLabel(double height);
  ~RunningLabel();
  RunningLabel(const RunningLabel&) = delete;
  RunningLabel& operator=(const RunningLabel&) = delete;

  void setText(const std::string& text);
  void setText(const std::string& text, Font font);
  void setText(const std::string& text, Font font, Color color);
  // One run: back to the start when a copy has gone by, then scroll one copy.
  void startTimer();

  // What the user reads (once) and what is drawn (twice).
  const std::string& text() const { return text_; }
  const std::string& shownText() const { return shown_; }
  const Font& font() const { return font_; }
  const Color& color() const { return color_; }
  double height() const { return height_; }
  // Width of the doubled text: the strip's content width.
  double contentWidth() const { return contentWidth_; }
  double contentOffsetX() const { return offsetX_; }
  double scrollFromX() const { return fromX_; }
  double scrollToX() const { return toX_; }
  double scrollSeconds() const { return seconds_; }
  // Counts the runs started, so the shell knows when to play the next.
  int runCount() const { return runs_; }
  bool isRunning() const { return timer_ != nullptr; }

  ChangeSignal changed;

 private:
  double height_;
  std::string text_;
  std::string shown_;
  Font font_ = kDefaultFont;
  Color color_ = kDefaultColor;
  double contentWidth_ = 0;
  double offsetX_ = 0;
  double fromX_ = 0;
  double toX_ = 0;
  double seconds_ = 0;
  int runs_ = 0;
  std::unique_ptr<platform::Timer> timer_;
};

}  // namespace quizdeck
