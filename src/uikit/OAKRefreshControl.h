#pragma once
// The pull-down control at the top of a pull-to-refresh table. It follows
// the table's content offset and the end of the user's drags: a pull whose
// offset lies more than 76.875 points above the rest position (16.875 points
// of slack, then the control's 60 points) is "far enough", and letting go
// there starts a refresh: the table's top inset grows by the control's height
// so the spinner stays in view, and the table's refresh() calls its owner.
// finishRefreshing() puts the inset back.
//
// The rest position is the offset of the first change the control sees (the
// table at rest). Owned by its table, which outlives it. Main thread only.

#include <cstdint>
#include <limits>

#include "uikit/Color.h"

namespace quizdeck {

class OAKPullRefreshTableView;

class OAKRefreshControl final {
 public:
  static constexpr double kHeight = 60;
  // Offsets are measured from the rest position plus this slack.
  static constexpr double kSlack = kHeight * 0.5625 * 0.5;
  // Values above this count as "rest position not recorded yet".
  static constexpr double kUnrecorded = 1000000;

  enum State : std::int32_t { idle = 0, pulling = 1, pulledEnough = 2, refreshing = 3 };

  explicit OAKRefreshControl(OAKPullRefreshTableView& target);
  OAKRefreshControl(const OAKRefreshControl&) = delete;
  OAKRefreshControl& operator=(const OAKRefreshControl&) = delete;

  bool isRefreshing = false;
  // True: on recording the rest position the control pulls the table itself
  // and so starts a refresh at once.
  bool autoRefresh = true;
  // The spinner turns (a refresh is running).
  bool isRotating = false;
  bool isRefreshingAnimation = false;
  std::int32_t state = idle;
  Color tintColor = Color::white(110.0 / 255.0);
  double orignInsetTop = std::numeric_limits<double>::max();
  double orignOffsetY = std::numeric_limits<double>::max();

  // How much of the spinner the pull has drawn: 0 (none) to 1 (all 12 spokes).
  double progress() const { return progress_; }
  bool hasRecordedRestPosition() const { return orignOffsetY <= kUnrecorded; }

  // The table's content offset changed; `dragging` tells whether the user's
  // finger (or mouse button) is still down.
  void contentOffsetChanged(double offsetY, bool dragging);
  // Starts a refresh as a full pull released would (keyboard refresh, and
  // the automatic first refresh). Ignored while refreshing.
  void beginRefreshing();
  // Stops the spinner, returns to idle and puts the table's top inset back.
  void finishRefreshing();

 private:
  OAKPullRefreshTableView& target_;
  double progress_ = 0;
  bool armed_ = false;
};

}  // namespace quizdeck
