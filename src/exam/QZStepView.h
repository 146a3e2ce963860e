#pragma once
// The pair of step buttons under the question pager, in a 44-point bar:
// "上一题" on the left (images "question/toolbar_btn_on_normal" /
// "question/toolbar_btn_on_press") and "下一题" on the right (images
// "question/toolbar_btn_next_normal" / "question/toolbar_btn_next_press"),
// each 70 points wide. The pager shows or hides each one; a tap reaches the
// delegate only while the button is shown and a delegate is set. Main thread
// only.

#include <functional>

namespace quizdeck {

class QZStepViewDelegate {
 public:
  QZStepViewDelegate() = default;
  QZStepViewDelegate(const QZStepViewDelegate&) = delete;
  QZStepViewDelegate& operator=(const QZStepViewDelegate&) = delete;
  virtual ~QZStepViewDelegate() = default;
  virtual void stepViewClickedPreStep() = 0;
  virtual void stepViewClickedNextStep() = 0;
};

class QZStepView final {
 public:
  static constexpr const char* kPreTitle = "上一题";
  static constexpr const char* kNextTitle = "下一题";
  static constexpr const char* kPreImage = "question/toolbar_btn_on_normal";
  static constexpr const char* kPreImagePressed = "question/toolbar_btn_on_press";
  static constexpr const char* kNextImage = "question/toolbar_btn_next_normal";
  static constexpr const char* kNextImagePressed = "question/toolbar_btn_next_press";
  static constexpr double kHeight = 44;
  static constexpr double kButtonWidth = 70;

  QZStepView() = default;
  QZStepView(const QZStepView&) = delete;
  QZStepView& operator=(const QZStepView&) = delete;

  // Not owned; set it to nullptr before it goes away.
  void setDelegate(QZStepViewDelegate* delegate) { delegate_ = delegate; }
  void showPreStep(bool show) { preShown_ = show; }
  void showNextStep(bool show) { nextShown_ = show; }
  bool isPreStepShown() const { return preShown_; }
  bool isNextStepShown() const { return nextShown_; }

  // Taps from the shell.
  void tapPre() {
    if (preShown_ && delegate_) delegate_->stepViewClickedPreStep();
  }
  void tapNext() {
    if (nextShown_ && delegate_) delegate_->stepViewClickedNextStep();
  }

 private:
  QZStepViewDelegate* delegate_ = nullptr;
  bool preShown_ = false;
  bool nextShown_ = false;
};

}  // namespace quizdeck
