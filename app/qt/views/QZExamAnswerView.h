#pragma once
// The answer card on screen: the notice band, the exam name, the grid of
// numbered squares (green when answered, white when not; a screen reader
// hears "第3题，已答" or "第3题，未答"), the submit bar "交卷", and once the
// answers were accepted the result page laid over all of it (score or
// confirmation, name, phone number, organisation). Positions come from the
// model's frames; redraws in place on `changed`. Main thread only.

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

#include "uikit/ChangeSignal.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace quizdeck {
class QZExamAnswerViewController;
}

namespace quizdeck::qt {

class QZExamAnswerView final : public QWidget {
  Q_OBJECT
 public:
  explicit QZExamAnswerView(std::shared_ptr<QZExamAnswerViewController> model, QWidget* parent = nullptr);
  ~QZExamAnswerView() override;

  QZExamAnswerViewController& model() const { return *model_; }
  // The grid's squares, in paper order (for tests and assistive technology).
  const std::vector<QPushButton*>& squares() const { return squares_; }
  QPushButton* submitButton() const { return submit_; }
  // The result page, or null before the answers were accepted.
  QWidget* resultPage() const { return result_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void redraw();
  void buildResult();

  std::shared_ptr<QZExamAnswerViewController> model_;
  ChangeSignal::Connection connection_ = 0;
  QLabel* header_ = nullptr;
  QLabel* name_ = nullptr;
  QScrollArea* grid_ = nullptr;
  QWidget* gridContent_ = nullptr;
  std::vector<QPushButton*> squares_;
  QPushButton* submit_ = nullptr;
  QWidget* result_ = nullptr;
  QLabel* score_ = nullptr;
  // The line of the result page that takes the focus when it appears.
  QLabel* resultFocus_ = nullptr;
};

}  // namespace quizdeck::qt
