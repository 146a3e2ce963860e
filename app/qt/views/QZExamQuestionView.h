#pragma once
// The question pager on screen: the paper's pages side by side in a paging
// strip (the model's at most three live web pages, placed at their page
// positions and reused as the candidate moves; the next page is loaded
// before it is needed), the step bar "上一题"/"下一题" below, and for the
// navigation bar the number label ("3/20", read as "第3题，共20题"), the
// clock and the answer-card button. Redraws in place on the model's
// `changed`; drags and steps go back to the model. Main thread only.

#include <QPointer>
#include <QWidget>

#include <memory>
#include <set>

#include "uikit/ChangeSignal.h"

class QLabel;
class QToolButton;

namespace quizdeck {
class QZExamQuestionViewController;
}

namespace quizdeck::qt {

class PageStrip;

class QZExamQuestionView final : public QWidget {
  Q_OBJECT
 public:
  explicit QZExamQuestionView(std::shared_ptr<QZExamQuestionViewController> model, QWidget* parent = nullptr);
  ~QZExamQuestionView() override;

  QZExamQuestionViewController& model() const { return *model_; }
  PageStrip& strip() const { return *strip_; }
  // For the navigation bar: the number label (left item).
  QLabel* numberLabel() const { return numberLabel_; }
  QToolButton* preButton() const { return preButton_; }
  QToolButton* nextButton() const { return nextButton_; }

 private:
  void redraw();
  void placeCells();

  std::shared_ptr<QZExamQuestionViewController> model_;
  ChangeSignal::Connection connection_ = 0;
  PageStrip* strip_ = nullptr;
  QWidget* stepBar_ = nullptr;
  QToolButton* preButton_ = nullptr;
  QToolButton* nextButton_ = nullptr;
  QLabel* numberLabel_ = nullptr;
  std::set<QWidget*> placed_;
  // The last offset told to the model by the strip, and the last one the
  // strip was asked to move to: neither is moved to again.
  double reported_ = -1;
  double requested_ = -1;
};

}  // namespace quizdeck::qt
