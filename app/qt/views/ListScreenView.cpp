#include "views/ListScreenView.h"

#include <QListView>
#include <QTimer>
#include <QVBoxLayout>

namespace quizdeck::qt {

ListScreenView::ListScreenView(std::shared_ptr<OAKViewController> screen, ViewContext& context,
                               OAKPullRefreshTableView& table, const QString& name)
    : ScreenView(std::move(screen), context) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  list_ = new PullListWidget(table, this);
  list_->listView()->setAccessibleName(name);
  layout->addWidget(list_);
}

void ListScreenView::modelChanged() { list_->setRows(rows()); }

void ListScreenView::arrive() {
  QListView* view = list_->listView();
  view->setFocus(Qt::OtherFocusReason);
  // Rows that arrive later are given a current row then (PullListWidget).
  if (!view->currentIndex().isValid() && view->model()->rowCount() > 0)
    view->setCurrentIndex(view->model()->index(0, 0));
  // When the rows are there already, the view makes its row current as it
  // takes the focus, before the view's own focus report: a screen reader
  // would end on "list" and never say the row. Once those reports have gone
  // the row is made current afresh, so it is the last thing reported.
  QTimer::singleShot(0, view, [view] {
    if (!view->hasFocus() || view->model()->rowCount() == 0) return;
    QModelIndex row = view->currentIndex();
    if (!row.isValid()) row = view->model()->index(0, 0);
    view->setCurrentIndex(QModelIndex());
    view->setCurrentIndex(row);
  });
}

}  // namespace quizdeck::qt
