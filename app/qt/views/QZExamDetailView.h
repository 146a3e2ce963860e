#pragma once
// The exam entry screen on screen ("考试须知"): the notice as the header of
// the detail table, the rows of title and value, the agreement checkbox
// "我已阅读并同意进入考试" as its footer, and the action button across the
// bottom, whose title is the screen's state (download, downloading with the
// bar filling, start, taken on a PC, retry, wait). Redraws in place on the
// model's `changed`. Main thread only.

#include <QWidget>

#include <memory>
#include <vector>

#include "uikit/ChangeSignal.h"

class QAbstractButton;
class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace quizdeck {
class QZExamDetailViewController;
}

namespace quizdeck::qt {

class ProgressButtonView;

class QZExamDetailView final : public QWidget {
  Q_OBJECT
 public:
  explicit QZExamDetailView(std::shared_ptr<QZExamDetailViewController> model, QWidget* parent = nullptr);
  ~QZExamDetailView() override;

  QZExamDetailViewController& model() const { return *model_; }
  QToolButton* checkbox() const { return checkbox_; }
  ProgressButtonView* actionButton() const { return action_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Row {
    QWidget* row;
    QLabel* title;
    QLabel* value;
  };

  void modelChanged();

  std::shared_ptr<QZExamDetailViewController> model_;
  ChangeSignal::Connection connection_ = 0;
  QScrollArea* table_ = nullptr;
  QLabel* notice_ = nullptr;
  QVBoxLayout* rowsLayout_ = nullptr;
  std::vector<Row> rows_;
  QToolButton* checkbox_ = nullptr;
  ProgressButtonView* action_ = nullptr;
};

}  // namespace quizdeck::qt
