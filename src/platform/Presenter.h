#pragma once
// What the core shows on top of the screens: alerts, action sheets and the
// one application-wide progress overlay. Main thread only.
//
// The Qt shell draws real dialogs and an overlay widget; the headless
// presenter records what is shown and lets tests press buttons.

#include <functional>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quizdeck::platform {

using AlertId = int;

// What a handler receives when a dialog was closed without a button being
// pressed and the dialog has no cancel button to stand for that.
inline constexpr int kNoChoice = -1;
// The cancel index of an alert that has no cancel button.
inline constexpr int kNoCancelButton = -1;

// The one rule for closing a dialog without pressing a button (Escape, its
// close button, the window manager closing it). Escape never chooses an
// action: with a cancel button the dismissal is reported as that button's
// index; a dialog whose only button is an action stays open until it is
// pressed; any other dialog closes and reports kNoChoice. Returns the index
// to report, or nothing when the dialog stays open. `cancelIndex` is
// kNoCancelButton or the index of the cancel button among `buttonCount`.
std::optional<int> dismissalChoice(std::size_t buttonCount, int cancelIndex);

// A panel the application lays out and draws itself (its own action sheet),
// shown over the dimmed window. The presenter holds it while it is shown and
// forwards the user's choices; the panel decides what a choice does, and
// closes itself through Presenter::dismissPanel().
class PresentedPanel {
 public:
  PresentedPanel() = default;
  PresentedPanel(const PresentedPanel&) = delete;
  PresentedPanel& operator=(const PresentedPanel&) = delete;
  virtual ~PresentedPanel() = default;
  virtual std::string panelTitle() const = 0;
  // The button titles, in the order of the indices pressPanelButton() takes.
  virtual std::vector<std::string> panelButtons() const = 0;
  virtual void pressPanelButton(int index) = 0;
  // A tap on the dimmed window outside the panel (or Escape).
  virtual void tapOutsidePanel() = 0;
};

class Presenter {
 public:
  using ButtonHandler = std::function<void(int buttonIndex)>;

  Presenter() = default;
  Presenter(const Presenter&) = delete;
  Presenter& operator=(const Presenter&) = delete;
  virtual ~Presenter() = default;

  // Shows a modal alert with the buttons in order; the handler gets the index
  // of the pressed button once, after the alert closed. `cancelIndex` names
  // the button that means "no" (Escape presses it; see dismissalChoice()),
  // or is kNoCancelButton. Returns an id that stays unique for the process.
  virtual AlertId showAlert(const std::string& title, const std::string& message,
                            const std::vector<std::string>& buttons, int cancelIndex, ButtonHandler onButton) = 0;
  // An action sheet: `buttons` in order, then the cancel button when
  // `cancelTitle` is not empty (its index is buttons.size()). Dismissals
  // follow dismissalChoice(): with a cancel button they report its index.
  virtual AlertId showActionSheet(const std::string& title, const std::vector<std::string>& buttons,
                                  const std::string& cancelTitle, ButtonHandler onButton) = 0;

  // Lays `panel` over the dimmed window and keeps it alive until
  // dismissPanel() with the same panel; showing a shown panel does nothing.
  virtual void presentPanel(std::shared_ptr<PresentedPanel> panel) = 0;
  // Takes the panel away (animated where the presenter animates); unknown
  // panels are ignored.
  virtual void dismissPanel(const PresentedPanel& panel) = 0;

  // The progress overlay. Each call replaces the current overlay; success and
  // error overlays dismiss themselves after a moment.
  virtual void showProgress(const std::string& status) = 0;
  virtual void showSuccess(const std::string& text) = 0;
  virtual void showError(const std::string& text) = 0;
  virtual void dismissProgress() = 0;
};

}  // namespace quizdeck::platform
