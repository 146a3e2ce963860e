#pragma once
// Draws a running label model: a clipping strip in the label's pale green
// holding the doubled text, scrolled by one animation per run of the model.
// Assistive technology reads the text once. Main thread only.

#include <QLabel>
#include <QWidget>

#include <memory>

#include "exam/RunningLabel.h"

class QVariantAnimation;

namespace quizdeck::qt {

class RunningLabelView final : public QWidget {
  Q_OBJECT
 public:
  RunningLabelView(std::shared_ptr<RunningLabel> model, QWidget* parent = nullptr);
  ~RunningLabelView() override;

  QLabel* label() const { return label_; }
  // Current scroll of the strip, in points.
  double shownOffset() const { return -label_->x(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void redraw();

  std::shared_ptr<RunningLabel> model_;
  ChangeSignal::Connection connection_ = 0;
  QLabel* label_ = nullptr;
  QVariantAnimation* animation_ = nullptr;
  int shownRun_ = 0;
};

}  // namespace quizdeck::qt
