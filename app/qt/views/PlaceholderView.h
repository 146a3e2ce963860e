#pragma once
// The view of a screen whose real page is still to come: its title and a
// line saying there is nothing here yet. Main thread only.

#include <memory>

#include "views/ScreenView.h"

class QLabel;

namespace quizdeck {
class PlaceholderScreen;
}

namespace quizdeck::qt {

class PlaceholderView final : public ScreenView {
  Q_OBJECT
 public:
  PlaceholderView(std::shared_ptr<PlaceholderScreen> screen, ViewContext& context);

 protected:
  void modelChanged() override;

 private:
  std::shared_ptr<PlaceholderScreen> screen_;
  QLabel* title_;
  QLabel* note_;
};

}  // namespace quizdeck::qt
