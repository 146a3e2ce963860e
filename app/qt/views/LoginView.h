#pragma once
// The view of the sign-on screen: the screen's web view over the whole
// window, where the organisation's sign-on form is filled in. The page's own
// fields and buttons are reached through the web engine's accessibility
// tree. Main thread only.

#include <memory>

#include "views/ScreenView.h"

namespace quizdeck {
class KELLoginViewController;
}

namespace quizdeck::qt {

class WebViewSlot;

class LoginView final : public ScreenView {
  Q_OBJECT
 public:
  LoginView(std::shared_ptr<KELLoginViewController> screen, ViewContext& context);

  WebViewSlot* webSlot() const { return slot_; }

 protected:
  void modelChanged() override;

 private:
  std::shared_ptr<KELLoginViewController> screen_;
  WebViewSlot* slot_;
};

}  // namespace quizdeck::qt
