/*
 * Builds the exam list screen on ListScreenView. It wires the list's taps and resizes to its
 * QZExamViewController, and turns each of the model's rows into a PullListWidget row with the
 * model's height for that index. It is registered as the view for that controller.
 */
#include "views/ExamListView.h"

#include "screens/QZExamViewController.h"
#include "views/ViewRegistry.h"

namespace quizdeck::qt {

ExamListView::ExamListView(std::shared_ptr<QZExamViewController> model, ViewContext& context)
    : ListScreenView(model, context, model->examTable(), QString::fromUtf8("考试列表")), model_(std::move(model)) {
  setObjectName("examList");
  // The callbacks live in the list widget. Capturing a weak pointer gives them no ownership of the
  // model, and they do nothing once the model is gone.
  std::weak_ptr<QZExamViewController> weak = model_;
  list()->onTap = [weak](std::size_t row) {
    if (auto screen = weak.lock()) screen->examTable().selectRow(row);
  };
  list()->onResize = [weak](double width, double height) {
    if (auto screen = weak.lock()) screen->setTableSize(width, height);
  };
  refresh();
}

std::vector<PullListWidget::Row> ExamListView::rows() const {
  std::vector<PullListWidget::Row> rows;
  rows.reserve(model_->rows().size());
  for (std::size_t i = 0; i < model_->rows().size(); ++i) {
    const auto& cell = model_->rows()[i];
    // Each row takes its height from the model by index, beside its texts, its colours and the
    // full text read by assistive technology.
    rows.push_back({cell.nameText, cell.dateText, cell.stateText, cell.stateTextColor, cell.markerColor,
                    model_->heightForRow(i), cell.accessibleText()});
  }
  return rows;
}

QUIZDECK_REGISTER_VIEW(QZExamViewController, ExamListView);

}  // namespace quizdeck::qt
