#pragma once
// The view of the exam list (QZExamViewController): one row per exam with
// its time window, name, state label in the state's colour and the small
// status marker, over the kit's pull-to-refresh table (pull down or F5 to
// reload). A row is tapped by click, Enter or Space; what happens then is the
// model's. Main thread only.

#include <memory>

#include <QWidget>

#include "uikit/ChangeSignal.h"

namespace quizdeck {
class QZExamViewController;
}

namespace quizdeck::qt {

class PullListWidget;

class ExamListView final : public QWidget {
  Q_OBJECT
 public:
  explicit ExamListView(std::shared_ptr<QZExamViewController> model, QWidget* parent = nullptr);
  ~ExamListView() override;

  PullListWidget* list() const { return list_; }

 private:
  void modelChanged();

  std::shared_ptr<QZExamViewController> model_;
  PullListWidget* list_;
  ChangeSignal::Connection connection_ = 0;
};

}  // namespace quizdeck::qt
