#pragma once
// QZResultViewController: the results list, second tab of the app ("查成绩").
// It pages through the signed-in user's exam results ten at a time, one row
// per result (name, submission time, score text in the state's wording and
// colour). Rows are for reading only.
//
// Loading: the table's refresh and load-more both call getResults(), which
// asks for page (table page counter + 1) of ten. A refresh replaces the rows,
// a load-more appends; a page of fewer than ten ends the list (no further
// load-more until the next refresh); nothing at all shows "暂无成绩数据". A
// failed page shows "网络异常" over the rows already loaded, with no retry of
// its own (pulling down starts again from the first page). Loads happen on
// becoming visible with no rows, on pull-down, on load-more at the bottom and
// on QZNotificationSubmitSuccess.
//
// Main thread only. Service callbacks hold the screen weakly and change
// nothing visible once it is gone.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/QZResult.h"
#include "screens/QZListServices.h"
#include "screens/QZResultCell.h"
#include "uikit/OAKPullRefreshTableView.h"
#include "uikit/OAKTemplateViewController.h"

namespace quizdeck {

class QZResultViewController final : public OAKTemplateViewController {
 public:
  static constexpr const char* kEmptyHint = "暂无成绩数据";
  static constexpr const char* kNetworkHint = "网络异常";
  // The table's height until the shell reports its own: a phone's screen
  // less the navigation and tab bars.
  static constexpr double kDefaultTableHeight = 667 - 64 - 49;
  static constexpr std::size_t kPageSize = 10;

  explicit QZResultViewController(QZListServices services = QZListServices::live());
  ~QZResultViewController() override;

  // Requests the next page (the first, when called by a refresh).
  void getResults();
  // Starts a refresh of the table, which calls getResults().
  void refreshTable();

  const std::vector<QZResult>& results() const { return results_; }
  const std::vector<QZResultCell>& rows() const { return rows_; }
  double heightForRow(std::size_t row) const;
  OAKPullRefreshTableView& resultTable() { return *resultTable_; }
  const OAKPullRefreshTableView& resultTable() const { return *resultTable_; }

  // The size of the table in points; the rows are laid out in its width. The
  // shell reports its own.
  double screenWidth() const { return screenWidth_; }
  void setTableSize(double width, double height);

 protected:
  void viewWillAppear() override;

 private:
  void reloadTable();

  QZListServices services_;
  std::shared_ptr<OAKPullRefreshTableView> resultTable_;
  std::vector<QZResult> results_;
  std::vector<QZResultCell> rows_;
  double screenWidth_ = QZResultCell::kDefaultScreenWidth;
  std::uint64_t refreshGeneration_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quizdeck
