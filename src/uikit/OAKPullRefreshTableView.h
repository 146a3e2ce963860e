#pragma once
// A table (list) that reloads its rows when pulled down past its top and
// loads the next page when scrolled past its bottom, counting pages for its
// owner. The model is driven by what the shell (or a test) reports: the
// content offset as it scrolls (points, 0 = first row at the top edge with no
// inset, negative = pulled down), whether the user is dragging, the table's
// height and its rows. Controls by type (prType):
//   1 refresh only, 2 load-more at the bottom only, 3 both,
//   4 load-more at the top only, anything else none.
//
// The owner's protocol: register the refresh and load-more actions; in an
// action read `page()` at once (0 on a refresh, advanced right after the
// action returns) and request that page; when the reply arrives clear the
// rows first if isRefreshing(), append the new rows, call reachedEnd() when
// fewer than 10 rows came, showHint() when there is nothing to show, and
// always finishLoading(). Targets are held weakly: an action whose target is
// gone is not called and the page does not move.
//
// Raises `changed` whenever anything the shell draws changed (offset,
// insets, states, rows, hint). Main thread only.

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "uikit/ChangeSignal.h"
#include "uikit/Color.h"
#include "uikit/OAKLoadMoreControl.h"
#include "uikit/OAKRefreshControl.h"
#include "uikit/OAKTableRow.h"

namespace quizdeck {

class OAKPullRefreshTableView final {
 public:
  struct RefreshAction {
    std::function<void()> fn;
  };
  struct LoadMoreAction {
    std::function<void()> fn;
  };
  static constexpr double kHintFontSize = 17;
  static constexpr double kHintHeightShare = 0.618;

  // A table of `height` points (and `width`, for the hint) with the
  // controls of `prType`.
  OAKPullRefreshTableView(double width, double height, std::int32_t prType = 0);
  ~OAKPullRefreshTableView();
  OAKPullRefreshTableView(const OAKPullRefreshTableView&) = delete;
  OAKPullRefreshTableView& operator=(const OAKPullRefreshTableView&) = delete;

  std::int32_t prType() const { return prType_; }
  bool scrollToBottom() const { return scrollToBottom_; }
  // Null when the type has no such control.
  OAKRefreshControl* refreshControl() const { return refreshControl_.get(); }
  OAKLoadMoreControl* loadMoreControl() const { return loadMoreControl_.get(); }

  void addTarget(std::weak_ptr<void> target, RefreshAction action);
  void addTarget(std::weak_ptr<void> target, LoadMoreAction action);

  // Reloads from the first page: hides the hint, lets the load-more control
  // load again, marks the refresh control refreshing and calls the refresh
  // action with page 0; page is 1 afterwards. No pull animation.
  void refresh();
  // Hides the hint and calls the load-more action; page grows by 1 after it.
  void loadMore();
  // The owner's reply arrived (with rows or not): spinners stop.
  void finishLoading();
  // The owner has no more pages.
  void reachedEnd();
  // Shows `text` centred over the table.
  void showHint(const std::string& text);

  bool isRefreshing() const { return refreshControl_ ? refreshControl_->isRefreshing : false; }
  std::int64_t page() const { return page_; }

  const Color& tintColor() const { return tintColor_; }
  void setTintColor(const Color& color);
  bool autoLoading() const { return autoLoading_; }
  void setAutoLoading(bool autoLoading);
  const std::string& reachedEndText() const { return reachedEndText_; }
  void setReachedEndText(const std::string& text);

  // The hint overlay.
  bool hintHidden() const { return hintHidden_; }
  const std::string& hintText() const { return hintText_; }

  // Rows and the row the user chose.
  const std::vector<OAKTableRow>& rows() const { return rows_; }
  void setRows(std::vector<OAKTableRow> rows);
  void appendRows(std::vector<OAKTableRow> rows);
  std::function<void(std::size_t row)> didSelectRow;
  // Calls didSelectRow for a row that exists.
  void selectRow(std::size_t row);
  // Moves on every change of the rows; rowsKept() of them (from the front)
  // are the same as before the latest change (an append keeps them all).
  std::uint64_t rowsVersion() const { return rowsVersion_; }
  std::size_t rowsKept() const { return rowsKept_; }

  // Geometry, in points.
  double width() const { return width_; }
  double height() const { return height_; }
  void setSize(double width, double height);
  double contentHeight() const;
  double contentOffsetY() const { return offsetY_; }
  double contentInsetTop() const { return insetTop_; }
  double contentInsetBottom() const { return insetBottom_; }
  bool isDragging() const { return dragging_; }
  // Where the table comes to rest when let go: the offset clamped to what
  // the content and insets allow.
  double minContentOffsetY() const { return -insetTop_; }
  double maxContentOffsetY() const;

  // What the shell reports as the user scrolls.
  void setContentOffsetY(double offsetY);
  void beginDragging();
  // The finger (or mouse button) went up; a pull held far enough refreshes.
  void endDragging();
  // For the controls: insets they keep while their spinner shows.
  void setContentInset(double top, double bottom);

  ChangeSignal changed;

 private:
  void applyType();
  void contentSizeChanged();

  std::int32_t prType_ = 0;
  bool scrollToBottom_ = false;
  bool autoLoading_ = false;
  Color tintColor_ = Color::white(110.0 / 255.0);
  std::string reachedEndText_;
  std::int64_t page_ = 0;
  std::unique_ptr<OAKRefreshControl> refreshControl_;
  std::unique_ptr<OAKLoadMoreControl> loadMoreControl_;
  std::weak_ptr<void> refreshTarget_;
  std::function<void()> refreshAction_;
  std::weak_ptr<void> loadTarget_;
  std::function<void()> loadAction_;
  bool hintHidden_ = true;
  std::string hintText_;
  std::vector<OAKTableRow> rows_;
  std::uint64_t rowsVersion_ = 0;
  std::size_t rowsKept_ = 0;
  double width_ = 0;
  double height_ = 0;
  double offsetY_ = 0;
  double insetTop_ = 0;
  double insetBottom_ = 0;
  bool dragging_ = false;
};

}  // namespace quizdeck
