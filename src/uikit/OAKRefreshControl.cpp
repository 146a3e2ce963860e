#include "uikit/OAKRefreshControl.h"

#include <algorithm>
#include <cmath>

#include "uikit/OAKPullRefreshTableView.h"

namespace quizdeck {

OAKRefreshControl::OAKRefreshControl(OAKPullRefreshTableView& target) : target_(target) {}

void OAKRefreshControl::contentOffsetChanged(double offsetY, bool dragging) {
  if (!hasRecordedRestPosition()) {
    // The first change is the table settling at rest: remember where that is.
    orignOffsetY = offsetY;
    orignInsetTop = -offsetY;
    if (autoRefresh) {
      target_.setContentOffsetY(orignOffsetY - (1 + 0.28125) * kHeight);
      beginRefreshing();
    }
    return;
  }
  if (state == refreshing) return;
  const double d = offsetY - orignOffsetY + kSlack;
  if (d >= 0) {
    // Pushed back above the slack: the pull is called off, letting go now
    // must not refresh.
    state = idle;
    progress_ = 0;
    armed_ = false;
    return;
  }
  state = d <= -kHeight ? pulledEnough : pulling;
  progress_ = std::min(1.0, std::fabs(d) / kHeight);
  // Only a hand that let go far enough refreshes: the table settling back
  // through the same offsets after a quick reply must not start another.
  if (dragging) armed_ = state == pulledEnough;
  if (!dragging && state == pulledEnough && armed_) beginRefreshing();
}

void OAKRefreshControl::beginRefreshing() {
  if (state == refreshing) return;
  armed_ = false;
  isRefreshing = true;
  state = refreshing;
  isRotating = true;
  isRefreshingAnimation = true;
  progress_ = 1;
  // Keep the spinner in view while the owner reloads.
  if (hasRecordedRestPosition()) {
    target_.setContentInset(kHeight + orignInsetTop, target_.contentInsetBottom());
  }
  target_.refresh();
}

void OAKRefreshControl::finishRefreshing() {
  isRotating = false;
  isRefreshingAnimation = false;
  isRefreshing = false;
  armed_ = false;
  state = idle;
  progress_ = 0;
  // A refresh started from code before the table ever settled has no rest
  // inset to return to; the inset it has is the right one.
  if (hasRecordedRestPosition()) target_.setContentInset(orignInsetTop, target_.contentInsetBottom());
}

}  // namespace quizdeck
