#pragma once
// Draws a progress button model: the grey ground, the download bar from the
// left edge behind the title, the white title and the thin rule along the
// top. A click (mouse, Space or Enter) goes to the model, which decides
// whether the delegate hears of it. Assistive technology reads the title as
// the name and the progress ("下载进度 40%") as the description; the button
// is greyed out while the model refuses taps. Main thread only.

#include <QAbstractButton>

#include <memory>

#include "uikit/QZProgressButton.h"

namespace quizdeck::qt {

class ProgressButtonView final : public QAbstractButton {
  Q_OBJECT
 public:
  ProgressButtonView(std::shared_ptr<QZProgressButton> model, QWidget* parent = nullptr);
  ~ProgressButtonView() override;

  const std::shared_ptr<QZProgressButton>& model() const { return model_; }
  QSize sizeHint() const override { return {320, 48}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void redraw();

  std::shared_ptr<QZProgressButton> model_;
  ChangeSignal::Connection connection_ = 0;
  // The state last drawn, and whether the button came to state 2 from a
  // download (its description then says "下载完成").
  std::int64_t shownState_ = -1;
  bool downloaded_ = false;
};

}  // namespace quizdeck::qt
