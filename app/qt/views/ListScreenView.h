#pragma once
// The view of a list screen: the kit's pull-to-refresh table filling the
// screen (pull down or F5 to reload, scroll past the last row for more),
// named for assistive technology. A subclass makes the rows from its model,
// which the view shows again on every change of the model; it wires taps and
// the table's size to its model. Main thread only.

#include <memory>
#include <vector>

#include "views/PullListWidget.h"
#include "views/ScreenView.h"

namespace quizdeck {
class OAKPullRefreshTableView;
}

namespace quizdeck::qt {

class ListScreenView : public ScreenView {
  Q_OBJECT
 public:
  PullListWidget* list() const { return list_; }
  // The focus goes to the list, on its current row (the first when none is).
  void arrive() override;

 protected:
  // `table` is the screen's table model; `name` names the list.
  ListScreenView(std::shared_ptr<OAKViewController> screen, ViewContext& context, OAKPullRefreshTableView& table,
                 const QString& name);
  // The rows as the model has them now.
  virtual std::vector<PullListWidget::Row> rows() const = 0;
  void modelChanged() override;

 private:
  PullListWidget* list_;
};

}  // namespace quizdeck::qt
