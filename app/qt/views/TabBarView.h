#pragma once
// The view of the tab bar: the selected tab's view over a row of tab
// buttons (icon over title, the selected icon while selected, theme
// colours). Each tab keeps its view for the tab bar's life. The buttons are
// made once and updated in place; each is a checkable button named by its
// tab's title, checked while its tab is selected. The row hides while the
// selected stack shows a screen that hides the bottom bar. Main thread only.

#include <memory>
#include <vector>

#include "views/ScreenView.h"

class QStackedWidget;
class QToolButton;

namespace quizdeck {
class OAKTabBarController;
}

namespace quizdeck::qt {

class TabBarView final : public ScreenView {
  Q_OBJECT
 public:
  TabBarView(std::shared_ptr<OAKTabBarController> tabs, ViewContext& context);

  QWidget* bar() const { return bar_; }
  const std::vector<QToolButton*>& buttons() const { return buttons_; }
  // The view of tab `index`, or null.
  ScreenView* tabView(std::size_t index) const;
  void arrive() override;

 protected:
  void modelChanged() override;

 private:
  std::shared_ptr<OAKTabBarController> tabs_;
  QStackedWidget* pages_;
  QWidget* bar_;
  std::vector<QToolButton*> buttons_;
  std::vector<ScreenView*> views_;
  // The tab shown by the last drawing (-1 before the first).
  int shownTab_ = -1;
};

}  // namespace quizdeck::qt
