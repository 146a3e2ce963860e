#pragma once
// The view of the results list (QZResultViewController): one row per result
// with the exam name, the submission time, the score text in the state's
// colour and the small status marker, over the kit's pull-to-refresh table
// (pull down or F5 to reload, scroll past the last row for the next page).
// Rows are for reading only. Main thread only.

#include <memory>

#include "views/ListScreenView.h"

namespace quizdeck {
class QZResultViewController;
}

namespace quizdeck::qt {

class ResultListView final : public ListScreenView {
  Q_OBJECT
 public:
  ResultListView(std::shared_ptr<QZResultViewController> model, ViewContext& context);

 protected:
  std::vector<PullListWidget::Row> rows() const override;

 private:
  std::shared_ptr<QZResultViewController> model_;
};

}  // namespace quizdeck::qt
