#pragma once
// The load-more control of a pull-to-refresh table: it sits just under the
// last row (or, in top mode, above the first) and, when the user scrolls past
// that edge while it is idle, starts loading: the table's loadMore() calls
// the owner and the table keeps 60 points of inset on that side for the
// spinner. Once the owner says the data has ended, the control shows its end
// line ("没有了" unless the owner gave another text) and triggers nothing
// until told that more may follow (every refresh does).
//
// Owned by its table, which outlives it. Main thread only.

#include <cstdint>
#include <limits>
#include <string>

#include "uikit/Color.h"

namespace quizdeck {

class OAKPullRefreshTableView;

class OAKLoadMoreControl final {
 public:
  static constexpr double kHeight = 60;
  static constexpr double kUnrecorded = 1000000;
  static constexpr double kEndFontSize = 15;

  enum State : std::int32_t { idle = 0, loading = 1, reachedEndState = 2 };

  OAKLoadMoreControl(OAKPullRefreshTableView& target, bool isTop);
  OAKLoadMoreControl(const OAKLoadMoreControl&) = delete;
  OAKLoadMoreControl& operator=(const OAKLoadMoreControl&) = delete;

  const bool isTop;
  // Kept for the owner; loading starts on scrolling either way.
  bool autoLoadMore = true;
  bool isReachedEnd = false;
  std::int32_t state = idle;
  Color tintColor = Color::white(110.0 / 255.0);
  std::string reachedEndText;
  double orignInsetTop = std::numeric_limits<double>::max();
  double orignOffsetY = std::numeric_limits<double>::max();

  // The end line: its text, and whether it is shown.
  std::string reachedEndLabelText() const { return reachedEndText.empty() ? "没有了" : reachedEndText; }
  bool reachedEndLabelHidden() const { return reachedEndLabelHidden_; }
  // The loading spinner turns.
  bool isAnimating() const { return animating_; }
  // Top of the control in content coordinates: under the content (or under
  // the visible area when the content is shorter), or 60 points above the
  // content in top mode.
  double frameY() const { return frameY_; }

  void contentOffsetChanged(double offsetY);
  void contentSizeChanged(double contentHeight);
  // Stops the spinner; loading becomes idle (a reached end stays).
  void finishLoading();
  // True: shows the end line and stops loading for good; false: more may
  // follow, back to idle.
  void reachedEnd(bool reached);

 private:
  void startLoading();

  OAKPullRefreshTableView& target_;
  bool reachedEndLabelHidden_ = true;
  bool animating_ = false;
  double frameY_ = 0;
};

}  // namespace quizdeck
