#pragma once
// The view of the sign-on screen: the screen's web view over the whole
// window (under a warning when the configuration allows plain http to
// another machine), where the organisation's sign-on form is filled in. The page's own
// fields and buttons are reached through the web engine's accessibility
// tree. Main thread only.

#include <memory>

#include "views/ScreenView.h"

namespace quizdeck {
class KELLoginViewController;
}

namespace quizdeck::qt {

class PlainLabel;
class WebViewSlot;

class LoginView final : public ScreenView {
  Q_OBJECT
 public:
  LoginView(std::shared_ptr<KELLoginViewController> screen, ViewContext& context);

  WebViewSlot* webSlot() const { return slot_; }
  // The warning above the page when the configuration allows plain http to
  // another machine (hidden otherwise).
  PlainLabel* insecureNotice() const { return notice_; }

 protected:
  void modelChanged() override;

 private:
  std::shared_ptr<KELLoginViewController> screen_;
  WebViewSlot* slot_;
  PlainLabel* notice_;
};

}  // namespace quizdeck::qt
