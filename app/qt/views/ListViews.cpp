/*
 * Adds one screen renderer to the shell window. It makes an exam list or results list view by the
 * screen's dynamic type and returns null for any other screen. The static flag keeps the renderer
 * from being added twice.
 */
#include "views/ListViews.h"

#include "ShellWindow.h"
#include "screens/QZExamViewController.h"
#include "screens/QZResultViewController.h"
#include "views/ExamListView.h"
#include "views/ResultListView.h"

namespace quizdeck::qt {

void registerListViews() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  ShellWindow::addScreenRenderer([](const std::shared_ptr<OAKViewController>& screen) -> QWidget* {
    if (auto list = std::dynamic_pointer_cast<QZExamViewController>(screen)) return new ExamListView(list);
    if (auto results = std::dynamic_pointer_cast<QZResultViewController>(screen)) return new ResultListView(results);
    return nullptr;
  });
}

}  // namespace quizdeck::qt
