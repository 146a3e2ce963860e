#pragma once
// The view of the exam list (QZExamViewController): one row per exam with
// its time window, name, state label in the state's colour and the small
// status marker, over the kit's pull-to-refresh table (pull down or F5 to
// reload). A row is tapped by click, Enter or Space; what happens then is the
// model's. Main thread only.

#include <memory>

#include "views/ListScreenView.h"

namespace quizdeck {
class QZExamViewController;
}

namespace quizdeck::qt {

class ExamListView final : public ListScreenView {
  Q_OBJECT
 public:
  ExamListView(std::shared_ptr<QZExamViewController> model, ViewContext& context);

 protected:
  std::vector<PullListWidget::Row> rows() const override;

 private:
  std::shared_ptr<QZExamViewController> model_;
};

}  // namespace quizdeck::qt
