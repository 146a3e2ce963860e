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

}  // namespace quizdeck::qt
