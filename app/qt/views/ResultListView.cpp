/*
 * Builds the results list on ListScreenView from the model's table and title; rows() copies each
 * model row's texts, colours, height and spoken text into a list row, and the list's size flows
 * back to the model.
 */
#include "views/ResultListView.h"

#include "screens/QZResultViewController.h"
#include "views/ViewRegistry.h"

namespace quizdeck::qt {

ResultListView::ResultListView(std::shared_ptr<QZResultViewController> model, ViewContext& context)
    : ListScreenView(model, context, model->resultTable(), QString::fromUtf8("成绩列表")), model_(std::move(model)) {
  setObjectName("resultList");
  std::weak_ptr<QZResultViewController> weak = model_;
  // The lambda holds only a weak pointer, so a resize arriving after the model is gone does
  // nothing.
  list()->onResize = [weak](double width, double height) {
    if (auto screen = weak.lock()) screen->setTableSize(width, height);
  };
  refresh();
}

std::vector<PullListWidget::Row> ResultListView::rows() const {
  std::vector<PullListWidget::Row> rows;
  rows.reserve(model_->rows().size());
  for (std::size_t i = 0; i < model_->rows().size(); ++i) {
    const auto& cell = model_->rows()[i];
    rows.push_back({cell.nameText, cell.dateText, cell.scoreText, cell.scoreTextColor, cell.markerColor,
                    model_->heightForRow(i), cell.accessibleText()});
  }
  return rows;
}

QUIZDECK_REGISTER_VIEW(QZResultViewController, ResultListView);

}  // namespace quizdeck::qt
