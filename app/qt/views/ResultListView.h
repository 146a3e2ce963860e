#pragma once
// The view of the results list (QZResultViewController): one row per result
// with the exam name, the submission time, the score text in the state's
// colour and the small status marker, over the kit's pull-to-refresh table
// (pull down or F5 to reload, scroll past the last row for the next page).
// Rows are for reading only. Main thread only.

#include <memory>

#include <QWidget>

#include "uikit/ChangeSignal.h"

namespace quizdeck {
class QZResultViewController;
}

namespace quizdeck::qt {

class PullListWidget;

class ResultListView final : public QWidget {
  Q_OBJECT
 public:
  explicit ResultListView(std::shared_ptr<QZResultViewController> model, QWidget* parent = nullptr);
  ~ResultListView() override;

  PullListWidget* list() const { return list_; }

 private:
  void modelChanged();

  std::shared_ptr<QZResultViewController> model_;
  PullListWidget* list_;
  ChangeSignal::Connection connection_ = 0;
};

}  // namespace quizdeck::qt
