/*
 * Registers the question pager and answer card views with the shared view registry; the static
 * flag makes every later call do nothing.
 */
#include "ExamViews.h"

#include "views/ViewRegistry.h"
#include "exam/QZExamAnswerViewController.h"
#include "exam/QZExamQuestionViewController.h"
#include "views/QZExamAnswerView.h"
#include "views/QZExamQuestionView.h"

namespace quizdeck::qt {

void registerExamViews() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  ViewRegistry::shared().addWidget<QZExamQuestionViewController, QZExamQuestionView>();
  ViewRegistry::shared().addWidget<QZExamAnswerViewController, QZExamAnswerView>();
}

}  // namespace quizdeck::qt
