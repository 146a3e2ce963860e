/*
 * Decides when a table's load-more control fires and keeps its state, spinner, end line and frame.
 * The table feeds it offsets and content heights; the control answers by setting the table's
 * insets and calling its loadMore().
 */
#include "uikit/OAKLoadMoreControl.h"

#include <algorithm>

#include "uikit/OAKPullRefreshTableView.h"

namespace quizdeck {

OAKLoadMoreControl::OAKLoadMoreControl(OAKPullRefreshTableView& target, bool top) : isTop(top), target_(target) {
  contentSizeChanged(target_.contentHeight());
}

void OAKLoadMoreControl::contentOffsetChanged(double offsetY) {
  // The first reported offset is recorded as the rest position, because orignOffsetY starts at the
  // double maximum, above kUnrecorded. Its negation is recorded as the top inset.
  if (orignOffsetY > kUnrecorded) {
    orignOffsetY = offsetY;
    orignInsetTop = -offsetY;
    return;
  }
  if (state != idle) return;
  if (isTop) {
    if (offsetY - orignOffsetY < 0) startLoading();
    return;
  }
  const double visible = target_.height();
  const double content = std::max(target_.contentHeight(), visible);
  // With height 500, content 1200 and offset 701, 701 + 500 - 1200 = 1 > 0, so loading starts.
  if (offsetY + visible - content > 0) startLoading();
}

void OAKLoadMoreControl::startLoading() {
  state = loading;
  reachedEndLabelHidden_ = true;
  animating_ = true;
  if (isTop) {
    target_.setContentInset(kHeight + orignInsetTop, target_.contentInsetBottom());
  } else {
    target_.setContentInset(orignInsetTop, kHeight);
  }
  target_.loadMore();
}

void OAKLoadMoreControl::contentSizeChanged(double contentHeight) {
  frameY_ = isTop ? -kHeight : std::max(contentHeight, target_.height());
}

void OAKLoadMoreControl::finishLoading() {
  animating_ = false;
  if (state == loading) state = idle;
}

void OAKLoadMoreControl::reachedEnd(bool reached) {
  isReachedEnd = reached;
  reachedEndLabelHidden_ = !reached;
  state = reached ? reachedEndState : idle;
  if (reached) animating_ = false;
}

}  // namespace quizdeck
