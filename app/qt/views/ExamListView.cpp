#include "views/ExamListView.h"

#include <QListView>
#include <QVBoxLayout>

#include "screens/QZExamViewController.h"
#include "views/PullListWidget.h"
#include "views/ViewRegistry.h"

namespace quizdeck::qt {

ExamListView::ExamListView(std::shared_ptr<QZExamViewController> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setAutoFillBackground(true);
  setObjectName("examList");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new PullListWidget(model_->examTable(), this);
  list_->listView()->setAccessibleName(QString::fromUtf8("考试列表"));
  layout->addWidget(list_);
  std::weak_ptr<QZExamViewController> weak = model_;
  list_->onTap = [weak](std::size_t row) {
    if (auto screen = weak.lock()) screen->examTable().selectRow(row);
  };
  list_->onResize = [weak](double width, double height) {
    if (auto screen = weak.lock()) screen->setTableSize(width, height);
  };
  connection_ = model_->changed.connect([this] { modelChanged(); });
  modelChanged();
}

ExamListView::~ExamListView() { model_->changed.disconnect(connection_); }

void ExamListView::modelChanged() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, PullListWidget::qcolor(model_->backgroundColor(), Qt::white));
  setPalette(pal);
  std::vector<PullListWidget::Row> rows;
  rows.reserve(model_->rows().size());
  for (std::size_t i = 0; i < model_->rows().size(); ++i) {
    const auto& cell = model_->rows()[i];
    rows.push_back({cell.nameText, cell.dateText, cell.stateText, cell.stateTextColor, cell.markerColor,
                    model_->heightForRow(i), cell.accessibleText()});
  }
  list_->setRows(std::move(rows));
}

QUIZDECK_REGISTER_WIDGET_VIEW(QZExamViewController, ExamListView);

}  // namespace quizdeck::qt
