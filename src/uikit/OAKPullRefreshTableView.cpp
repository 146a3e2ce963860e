/*
 * Holds a table's rows, geometry and page count, builds the refresh and load-more controls for its
 * type, and passes every offset and content-size change to them. The controls in turn set the
 * table's insets and call refresh() or loadMore(), which run the owner's weakly held actions. Each
 * change the shell draws ends in changed.emit().
 */
#include "uikit/OAKPullRefreshTableView.h"

#include <algorithm>

namespace quizdeck {

OAKPullRefreshTableView::OAKPullRefreshTableView(double width, double height, std::int32_t prType)
    : prType_(prType), width_(width), height_(height) {
  applyType();
}

OAKPullRefreshTableView::~OAKPullRefreshTableView() = default;

void OAKPullRefreshTableView::applyType() {
  switch (prType_) {
    case 1:
      // Each control keeps a reference to this table, which owns it through a unique_ptr.
      refreshControl_ = std::make_unique<OAKRefreshControl>(*this);
      break;
    case 2:
      loadMoreControl_ = std::make_unique<OAKLoadMoreControl>(*this, false);
      break;
    case 3:
      refreshControl_ = std::make_unique<OAKRefreshControl>(*this);
      loadMoreControl_ = std::make_unique<OAKLoadMoreControl>(*this, false);
      break;
    case 4:
      scrollToBottom_ = true;
      // Type 4 sets scrollToBottom and puts the load-more control above the first row.
      loadMoreControl_ = std::make_unique<OAKLoadMoreControl>(*this, true);
      break;
    default:
      break;
  }
}

void OAKPullRefreshTableView::addTarget(std::weak_ptr<void> target, RefreshAction action) {
  // A second registration replaces the first target and action.
  refreshTarget_ = std::move(target);
  refreshAction_ = std::move(action.fn);
}

void OAKPullRefreshTableView::addTarget(std::weak_ptr<void> target, LoadMoreAction action) {
  loadTarget_ = std::move(target);
  loadAction_ = std::move(action.fn);
}

void OAKPullRefreshTableView::refresh() {
  hintHidden_ = true;
  // Passing false returns a reached-end control to idle, so that it can fire again.
  if (loadMoreControl_) loadMoreControl_->reachedEnd(false);
  if (refreshControl_) refreshControl_->isRefreshing = true;
  if (auto target = refreshTarget_.lock(); target && refreshAction_) {
    // The action reads page 0; page becomes 1 only after it returns, and stays unchanged when the
    // target is gone.
    page_ = 0;
    refreshAction_();
    page_ = 1;
  }
  changed.emit();
}

void OAKPullRefreshTableView::loadMore() {
  hintHidden_ = true;
  if (auto target = loadTarget_.lock(); target && loadAction_) {
    loadAction_();
    // The action reads the page it should request: with page 1 it asks for page 1, and page
    // becomes 2.
    ++page_;
  }
  changed.emit();
}

void OAKPullRefreshTableView::finishLoading() {
  if (loadMoreControl_) loadMoreControl_->finishLoading();
  if (refreshControl_) refreshControl_->finishRefreshing();
  changed.emit();
}

void OAKPullRefreshTableView::reachedEnd() {
  if (loadMoreControl_) loadMoreControl_->reachedEnd(true);
  changed.emit();
}

void OAKPullRefreshTableView::showHint(const std::string& text) {
  hintText_ = text;
  hintHidden_ = false;
  changed.emit();
}

void OAKPullRefreshTableView::setTintColor(const Color& color) {
  tintColor_ = color;
  if (refreshControl_) refreshControl_->tintColor = color;
  if (loadMoreControl_) loadMoreControl_->tintColor = color;
  changed.emit();
}

void OAKPullRefreshTableView::setAutoLoading(bool autoLoading) {
  autoLoading_ = autoLoading;
  if (refreshControl_) refreshControl_->autoRefresh = autoLoading;
  // Only stores the flag in the controls; no change is raised.
  if (loadMoreControl_) loadMoreControl_->autoLoadMore = autoLoading;
}

void OAKPullRefreshTableView::setReachedEndText(const std::string& text) {
  reachedEndText_ = text;
  if (loadMoreControl_) loadMoreControl_->reachedEndText = text;
  changed.emit();
}

void OAKPullRefreshTableView::setRows(std::vector<OAKTableRow> rows) {
  rows_ = std::move(rows);
  // Nothing survives a replacement, so rowsKept is 0.
  rowsKept_ = 0;
  ++rowsVersion_;
  contentSizeChanged();
}

void OAKPullRefreshTableView::appendRows(std::vector<OAKTableRow> rows) {
  // Kept is the row count before the append: 10 rows plus 10 new ones give rowsVersion + 1 and
  // rowsKept 10.
  rowsKept_ = rows_.size();
  ++rowsVersion_;
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
  contentSizeChanged();
}

void OAKPullRefreshTableView::selectRow(std::size_t row) {
  if (row < rows_.size() && didSelectRow) didSelectRow(row);
}

void OAKPullRefreshTableView::setSize(double width, double height) {
  width_ = width;
  height_ = height;
  contentSizeChanged();
}

double OAKPullRefreshTableView::contentHeight() const {
  double total = 0;
  for (const auto& row : rows_) total += row.height;
  return total;
}

double OAKPullRefreshTableView::maxContentOffsetY() const {
  // With content 1200, bottom inset 60 and height 500, the maximum is 760; content shorter than
  // the table falls back to the minimum, -insetTop.
  return std::max(minContentOffsetY(), contentHeight() + insetBottom_ - height_);
}

void OAKPullRefreshTableView::contentSizeChanged() {
  // The load-more control moves its frame under the new content height.
  if (loadMoreControl_) loadMoreControl_->contentSizeChanged(contentHeight());
  changed.emit();
}

void OAKPullRefreshTableView::setContentOffsetY(double offsetY) {
  offsetY_ = offsetY;
  // Both controls see every change, as observers of the offset would. The
  // load-more control goes first: the refresh control may move the table
  // itself (its automatic first pull), and the rest position the load-more
  // control records must be this one.
  const double offset = offsetY_;
  if (loadMoreControl_) loadMoreControl_->contentOffsetChanged(offset);
  if (refreshControl_) refreshControl_->contentOffsetChanged(offset, dragging_);
  changed.emit();
}

void OAKPullRefreshTableView::beginDragging() {
  dragging_ = true;
}

void OAKPullRefreshTableView::endDragging() {
  dragging_ = false;
  // The table starts to settle from where it was let go.
  setContentOffsetY(offsetY_);
}

void OAKPullRefreshTableView::setContentInset(double top, double bottom) {
  insetTop_ = top;
  insetBottom_ = bottom;
  changed.emit();
}

}  // namespace quizdeck
