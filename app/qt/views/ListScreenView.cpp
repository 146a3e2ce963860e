/*
 * Base view of list screens: one PullListWidget fills the view with no margins, and its list view
 * carries the given accessible name. Each model change replaces the whole row set with what the
 * subclass's rows() returns. arrive() moves the keyboard focus into the list.
 */
#include "views/ListScreenView.h"

#include <QListView>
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
}

}  // namespace quizdeck::qt
