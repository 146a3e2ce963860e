#pragma once
// What the core shows on top of the screens: alerts, action sheets and the
// one application-wide progress overlay. Main thread only.
//
// The Qt shell draws real dialogs and an overlay widget; the headless
// presenter records what is shown and lets tests press buttons.

#include <functional>
#include <string>
#include <vector>

namespace quizdeck::platform {

using AlertId = int;

class Presenter {
 public:
  using ButtonHandler = std::function<void(int buttonIndex)>;

  Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
  virtual ~Presenter() = default;

  // Shows a modal alert with the buttons in order; the handler gets the index
  // of the pressed button once, after the alert closed. Returns an id that
  // stays unique for the process.
  virtual AlertId showAlert(const std::string& title, const std::string& message,
                            const std::vector<std::string>& buttons, ButtonHandler onButton) = 0;
  // An action sheet: `buttons` in order, then the cancel button when
  // `cancelTitle` is not empty (its index is buttons.size()).
  virtual AlertId showActionSheet(const std::string& title, const std::vector<std::string>& buttons,
                                  const std::string& cancelTitle, ButtonHandler onButton) = 0;

  // The progress overlay. Each call replaces the current overlay; success and
  // error overlays dismiss themselves after a moment.
  virtual void showProgress(const std::string& status) = 0;
  virtual void showSuccess(const std::string& text) = 0;
  virtual void showError(const std::string& text) = 0;
  virtual void dismissProgress() = 0;
};

}  // namespace quizdeck::platform
