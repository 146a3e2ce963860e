#pragma once
// The question pager on screen: the paper's pages side by side in a paging
// strip (the model's at most three live web pages, placed at their page
// positions and reused as the candidate moves; the next page is loaded
// before it is needed, each shown through a WebViewSlot so the shell's web
// view owner keeps it alive as it moves), the step bar "上一题"/"下一题"
// below, and in the navigation bar the number label ("3/20", read as
// "第3题，共20题") in the left place and the ticking clock in the title place
// (the bar is not rebuilt as it ticks); the answer-card button is the
// model's right bar item. Redraws in place on the model's `changed`; drags
// and steps go back to the model.
//
// Arriving at a question (the pager coming on top, a step, a drag, a square
// of the answer card) puts the keyboard focus in its page and says, without
// waiting for the candidate to look for it, its number and its text with
// each choice and whether it is chosen ("第2题，共5题。…A 火焰顶部，未选。…").
// Ctrl+T says the remaining time. Main thread only.

#include <memory>
#include <unordered_map>

#include "views/ScreenView.h"

class QLabel;
class QToolButton;

namespace quizdeck {
class QZExamQuestionViewController;
}
namespace quizdeck::platform {
class WebView;
}

namespace quizdeck::qt {

class ClockView;
class PageStrip;
class WebViewSlot;

class QZExamQuestionView final : public ScreenView {
  Q_OBJECT
 public:
  QZExamQuestionView(std::shared_ptr<QZExamQuestionViewController> model, ViewContext& context);
  ~QZExamQuestionView() override;

  QZExamQuestionViewController& model() const { return *model_; }
  PageStrip& strip() const { return *strip_; }
  // The number label (the bar's left view) and the clock (its title view).
  QLabel* numberLabel() const { return numberLabel_; }
  ClockView* clock() const { return clock_; }
  QToolButton* preButton() const { return preButton_; }
  QToolButton* nextButton() const { return nextButton_; }
  void arrive() override;
  // The script that reads a page as it is heard on arrival: its text in
  // order, each choice with "已选"/"未选", each answer field with what is in it.
  static const char* spokenTextScript();

 protected:
  void modelChanged() override;

 private:
  void placeCells();
  // Focuses the page on screen and says the question, once its page has
  // loaded (tries again for a few seconds while it loads).
  void arriveAtQuestion(int attempt);

  std::shared_ptr<QZExamQuestionViewController> model_;
  PageStrip* strip_ = nullptr;
  QWidget* stepBar_ = nullptr;
  QToolButton* preButton_ = nullptr;
  QToolButton* nextButton_ = nullptr;
  QLabel* numberLabel_ = nullptr;
  ClockView* clock_ = nullptr;
  // One slot in the strip per live page of the model, by its web view.
  std::unordered_map<const platform::WebView*, WebViewSlot*> slots_;
  // The last offset told to the model by the strip, and the last one the
  // strip was asked to move to: neither is moved to again.
  double reported_ = -1;
  double requested_ = -1;
  // The question last arrived at (its spoken number), and whether an
  // arrival waits for the strip to settle.
  QString arrivedAt_;
  bool arrivalPending_ = false;
  int arrivalSerial_ = 0;
};

}  // namespace quizdeck::qt
