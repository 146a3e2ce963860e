#pragma once
// INTERIM: the owner-side protocol of the pull-to-refresh table, until the
// kit's full table lands. Page counter, refresh/load-more, hint, end.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "uikit/Color.h"

namespace quizdeck {

class OAKPullRefreshTableView final {
 public:
  explicit OAKPullRefreshTableView(std::int32_t prType) : prType_(prType) {}

  void addTarget(std::function<void()> action) { refreshAction_ = std::move(action); }
  void addLoadMoreTarget(std::function<void()> action) { loadAction_ = std::move(action); }

  void refresh() {
    hintHidden_ = true;
    reachedEnd_ = false;
    refreshing_ = true;
    if (refreshAction_) {
      page_ = 0;
      refreshAction_();
      page_ = 1;
    }
  }
  void loadMore() {
    if (reachedEnd_ || loading_ || prType_ == 1) return;
    hintHidden_ = true;
    loading_ = true;
    if (loadAction_) {
      loadAction_();
      ++page_;
    }
  }
  void finishLoading() {
    loading_ = false;
    refreshing_ = false;
  }
  void reachedEnd() { reachedEnd_ = true; }
  void showHint(const std::string& text) {
    hint_ = text;
    hintHidden_ = false;
  }
  void reloadData() { ++reloads_; }

  bool isRefreshing() const { return refreshing_; }
  bool isLoadingMore() const { return loading_; }
  bool isReachedEnd() const { return reachedEnd_; }
  std::int64_t page() const { return page_; }
  std::optional<std::string> hint() const { return hintHidden_ ? std::nullopt : std::optional(hint_); }
  std::int32_t prType() const { return prType_; }
  bool autoLoading = true;
  std::optional<Color> tintColor;
  int reloads_ = 0;

 private:
  std::int32_t prType_;
  std::function<void()> refreshAction_, loadAction_;
  bool refreshing_ = false, loading_ = false, reachedEnd_ = false, hintHidden_ = true;
  std::int64_t page_ = 0;
  std::string hint_;
};

}  // namespace quizdeck
