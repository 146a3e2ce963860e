/*
 * Keeps the results list in step with the pull-refresh table. Refresh and load-more both call
 * getResults, whose replies grow results_; reloadTable then rebuilds the QZResultCell rows and the
 * table rows from results_. refreshGeneration_ drops replies made stale by a newer refresh, and
 * alive_ lets callbacks tell that the screen is gone. A submitted exam, and a first appearance
 * with no rows, both start a refresh.
 */
#include "screens/QZResultViewController.h"

#include "exam/QZExamNotifications.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "screens/QZQRCodeScanViewController.h"
#include "support/Log.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
QZResultViewController::QZResultViewController(QZListServices services) : services_(std::move(services)) {
  setTitle("查成绩");
  // Each tap builds a new scan screen that uses the live sign-up service.
  addScanBtn([] { return std::make_shared<QZQRCodeScanViewController>(); });
  // Pull-down refresh and load-more at the bottom.
  resultTable_ = std::make_shared<OAKPullRefreshTableView>(screenWidth_, kDefaultTableHeight, 3);
  resultTable_->setAutoLoading(false);
  if (auto tint = OAKThemeManager::colorForTextDetail()) resultTable_->setTintColor(*tint);
  // Both actions run getResults, which tells a refresh from a load-more by the table's page
  // counter being 0.
  resultTable_->addTarget(alive_, OAKPullRefreshTableView::RefreshAction{[this] { getResults(); }});
  resultTable_->addTarget(alive_, OAKPullRefreshTableView::LoadMoreAction{[this] { getResults(); }});
  events::observe<events::ExamSubmitted>(platform::notificationCenter(), this,
                                         [this](const auto&) { refreshTable(); });
}

QZResultViewController::~QZResultViewController() {
  *alive_ = false;
  // Unregisters only when the platform and its notification centre still exist.
  if (platform::isInstalled() && platform::current().notificationCenter)
    events::stopObserving(platform::notificationCenter(), this);
}

void QZResultViewController::viewWillAppear() {
  if (results_.empty()) refreshTable();
}

void QZResultViewController::refreshTable() { resultTable_->refresh(); }

void QZResultViewController::getResults() {
  std::weak_ptr<bool> alive = alive_;
  // A refresh (page counter 0) supersedes every page still on its way: a
  // late reply to an earlier refresh or load-more would otherwise be
  // appended to the fresh first page.
  const int page = static_cast<int>(resultTable_->page());
  if (page == 0) ++refreshGeneration_;
  const std::uint64_t generation = refreshGeneration_;
  services_.getResultListAtPage(
      page,
      [this, alive, generation](const std::vector<QZResult>& list) {
        // Example: a load-more for page 1 leaves with generation 3; a pull-down then raises it to
        // 4, so the late page 1 reply is dropped instead of appended.
        if (alive.expired() || generation != refreshGeneration_) return;
        // A refresh reply replaces the list; a load-more reply appends to it.
        if (resultTable_->isRefreshing()) results_.clear();
        // A short page of 0 to 9 results marks the end, so no further load-more runs.
        if (list.size() < kPageSize) resultTable_->reachedEnd();
        results_.insert(results_.end(), list.begin(), list.end());
        if (results_.empty()) {
          resultTable_->showHint(kEmptyHint);
          resultTable_->reachedEnd();
        }
        reloadTable();
        resultTable_->finishLoading();
        notifyChanged();
      },
      [this, alive, generation](const KELRequestError& error) {
        if (alive.expired() || generation != refreshGeneration_) return;
        log::debug("results: page failed ({}): {}", error.messageCode, error.message);
        // Rows already loaded stay; only the hint and the loading state change.
        resultTable_->showHint(kNetworkHint);
        resultTable_->finishLoading();
        reloadTable();
        notifyChanged();
      });
}

void QZResultViewController::reloadTable() {
  // Every reload rebuilds all cells from results_, so the rows always match results_ in count and
  // content.
  rows_.clear();
  rows_.reserve(results_.size());
  std::vector<OAKTableRow> tableRows;
  tableRows.reserve(results_.size());
  for (std::size_t i = 0; i < results_.size(); ++i) {
    const QZResultCell& cell = rows_.emplace_back(results_[i]);
    tableRows.push_back({cell.nameText, cell.dateText, cell.scoreText, cell.scoreTextColor, heightForRow(i),
                         results_[i].examid.value_or("")});
  }
  resultTable_->setRows(std::move(tableRows));
}

double QZResultViewController::heightForRow(std::size_t row) const {
  // An out-of-range row gives 0 instead of reading past results_.
  if (row >= results_.size()) return 0;
  return QZResultCell::heightForResultCellWithName(results_[row].examname.value_or(""), screenWidth_);
}

void QZResultViewController::setTableSize(double width, double height) {
  // Zero or negative sizes are ignored. Row heights depend only on the width, so a change of
  // height alone resizes the table without rebuilding rows.
  if (width <= 0 || height <= 0) return;
  resultTable_->setSize(width, height);
  if (width == screenWidth_) return;
  screenWidth_ = width;
  reloadTable();
  notifyChanged();
}

}  // namespace quizdeck
