#include "ExamViews.h"

#include "ShellWindow.h"
#include "exam/QZExamAnswerViewController.h"
#include "exam/QZExamDetailViewController.h"
#include "exam/QZExamQuestionViewController.h"
#include "views/QZExamAnswerView.h"
#include "views/QZExamDetailView.h"
#include "views/QZExamQuestionView.h"

namespace quizdeck::qt {

void registerExamViews() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  ShellWindow::addScreenRenderer([](const std::shared_ptr<OAKViewController>& screen) -> QWidget* {
    if (auto pager = std::dynamic_pointer_cast<QZExamQuestionViewController>(screen))
      return new QZExamQuestionView(pager);
    if (auto card = std::dynamic_pointer_cast<QZExamAnswerViewController>(screen)) return new QZExamAnswerView(card);
    if (auto entry = std::dynamic_pointer_cast<QZExamDetailViewController>(screen)) return new QZExamDetailView(entry);
    return nullptr;
  });
}

}  // namespace quizdeck::qt
