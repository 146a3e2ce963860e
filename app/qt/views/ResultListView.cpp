#include "views/ResultListView.h"

#include <QListView>
#include <QVBoxLayout>

#include "screens/QZResultViewController.h"
#include "views/PullListWidget.h"
#include "views/ViewRegistry.h"

namespace quizdeck::qt {

ResultListView::ResultListView(std::shared_ptr<QZResultViewController> model, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
  setAutoFillBackground(true);
  setObjectName("resultList");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new PullListWidget(model_->resultTable(), this);
  list_->listView()->setAccessibleName(QString::fromUtf8("成绩列表"));
  layout->addWidget(list_);
  std::weak_ptr<QZResultViewController> weak = model_;
  list_->onResize = [weak](double width, double height) {
    if (auto screen = weak.lock()) screen->setTableSize(width, height);
  };
  connection_ = model_->changed.connect([this] { modelChanged(); });
  modelChanged();
}

ResultListView::~ResultListView() { model_->changed.disconnect(connection_); }

void ResultListView::modelChanged() {
  QPalette pal = palette();
  pal.setColor(QPalette::Window, PullListWidget::qcolor(model_->backgroundColor(), Qt::white));
  setPalette(pal);
  std::vector<PullListWidget::Row> rows;
  rows.reserve(model_->rows().size());
  for (std::size_t i = 0; i < model_->rows().size(); ++i) {
    const auto& cell = model_->rows()[i];
    rows.push_back({cell.nameText, cell.dateText, cell.scoreText, cell.scoreTextColor, cell.markerColor,
                    model_->heightForRow(i), cell.accessibleText()});
  }
  list_->setRows(std::move(rows));
}

QUIZDECK_REGISTER_WIDGET_VIEW(QZResultViewController, ResultListView);

}  // namespace quizdeck::qt
