#pragma once
// INTERIM stand-in (replaced by the kit's own when it lands): the owner's side
// of the pull-to-refresh table, with the same operations.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uikit/ChangeSignal.h"
#include "uikit/Color.h"
#include "uikit/OAKTableRow.h"

namespace quizdeck {

struct OAKLoadMoreControl {
  bool isReachedEnd = false;
  std::int32_t state = 0;
};

class OAKPullRefreshTableView final {
 public:
  struct RefreshAction {
    std::function<void()> fn;
  };
  struct LoadMoreAction {
    std::function<void()> fn;
  };

  OAKPullRefreshTableView(double width, double height, std::int32_t prType = 0)
      : prType_(prType), width_(width), height_(height) {
    if (prType == 2 || prType == 3) loadMore_ = std::make_unique<OAKLoadMoreControl>();
    hasRefresh_ = prType == 1 || prType == 3;
  }
  OAKLoadMoreControl* loadMoreControl() const { return loadMore_.get(); }

  void addTarget(std::weak_ptr<void> target, RefreshAction action) {
    refreshTarget_ = std::move(target);
    refreshAction_ = std::move(action.fn);
  }
  void addTarget(std::weak_ptr<void> target, LoadMoreAction action) {
    loadTarget_ = std::move(target);
    loadAction_ = std::move(action.fn);
  }
  void refresh() {
    hintHidden_ = true;
    if (loadMore_) loadMore_->isReachedEnd = false, loadMore_->state = 0;
    refreshing_ = hasRefresh_;
    if (refreshAction_ && !refreshTarget_.expired()) {
      page_ = 0;
      refreshAction_();
      page_ = 1;
    }
    changed.emit();
  }
  void loadMore() {
    hintHidden_ = true;
    if (loadAction_ && !loadTarget_.expired()) {
      loadAction_();
      ++page_;
    }
  }
  void finishLoading() {
    if (loadMore_ && loadMore_->state == 1) loadMore_->state = 0;
    refreshing_ = false;
    changed.emit();
  }
  void reachedEnd() {
    if (loadMore_) loadMore_->isReachedEnd = true, loadMore_->state = 2;
  }
  void showHint(const std::string& text) {
    hintText_ = text;
    hintHidden_ = false;
    changed.emit();
  }
  bool isRefreshing() const { return refreshing_; }
  std::int64_t page() const { return page_; }
  void setTintColor(const Color& color) { tintColor_ = color; }
  const Color& tintColor() const { return tintColor_; }
  void setAutoLoading(bool value) { autoLoading_ = value; }
  bool hintHidden() const { return hintHidden_; }
  const std::string& hintText() const { return hintText_; }

  const std::vector<OAKTableRow>& rows() const { return rows_; }
  void setRows(std::vector<OAKTableRow> rows) {
    rows_ = std::move(rows);
    changed.emit();
  }
  std::function<void(std::size_t row)> didSelectRow;
  void selectRow(std::size_t row) {
    if (row < rows_.size() && didSelectRow) didSelectRow(row);
  }
  void setSize(double width, double height) {
    width_ = width;
    height_ = height;
  }
  double width() const { return width_; }
  double height() const { return height_; }
  double contentHeight() const {
    double total = 0;
    for (const auto& row : rows_) total += row.height;
    return total;
  }
  void setContentOffsetY(double offsetY) {
    offsetY_ = offsetY;
    if (loadMore_ && loadMore_->state == 0) {
      const double content = std::max(contentHeight(), height_);
      if (offsetY + height_ - content > 0) {
        loadMore_->state = 1;
        loadMore();
      }
    }
  }

  void beginDragging() { dragging_ = true; }
  void endDragging() {
    dragging_ = false;
    if (hasRefresh_ && !refreshing_ && offsetY_ <= -76.875) refresh();
  }

  ChangeSignal changed;

 private:
  std::int32_t prType_;
  bool hasRefresh_ = false;
  std::unique_ptr<OAKLoadMoreControl> loadMore_;
  std::weak_ptr<void> refreshTarget_, loadTarget_;
  std::function<void()> refreshAction_, loadAction_;
  bool refreshing_ = false, hintHidden_ = true, autoLoading_ = false, dragging_ = false;
  std::int64_t page_ = 0;
  std::string hintText_;
  Color tintColor_;
  std::vector<OAKTableRow> rows_;
  double width_, height_, offsetY_ = 0;
};

}  // namespace quizdeck
