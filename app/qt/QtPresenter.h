#pragma once
// The presenter port drawn with Qt widgets over the shell window: alerts (a
// centred card with the title, the message and the buttons in order), action
// sheets (a card at the bottom with the cancel button apart), the core's own
// panels (kit/ActionSheetView) and the one
// progress overlay (spinner, success or error with a text; success and error
// dismiss themselves after 1.5 s). Main thread only.

#include <QPointer>
#include <QWidget>

#include <memory>

#include "ProgressOverlay.h"
#include "platform/Presenter.h"

class QDialog;

namespace quizdeck::qt {

class ActionSheetView;


class QtPresenter final : public platform::Presenter {
 public:
  QtPresenter();
  ~QtPresenter() override;

  // The window alerts and the overlay are drawn over.
  void setHost(QWidget* host);

  platform::AlertId showAlert(const std::string& title, const std::string& message,
                              const std::vector<std::string>& buttons, int cancelIndex,
                              ButtonHandler onButton) override;
  platform::AlertId showActionSheet(const std::string& title, const std::vector<std::string>& buttons,
                                    const std::string& cancelTitle, ButtonHandler onButton) override;
  void presentPanel(std::shared_ptr<platform::PresentedPanel> panel) override;
  void dismissPanel(const platform::PresentedPanel& panel) override;
  void showProgress(const std::string& status) override;
  void showSuccess(const std::string& text) override;
  void showError(const std::string& text) override;
  void dismissProgress() override;

  // For tests: the open alert and sheet dialogs, oldest first, and the overlay.
  QList<QDialog*> openDialogs() const;
  ProgressOverlay* overlay() const { return overlay_; }
  // For tests: the panels shown and not closing, oldest first.
  QList<ActionSheetView*> openPanels() const;

 private:
  ProgressOverlay* ensureOverlay();
  platform::AlertId present(QDialog* dialog, ButtonHandler onButton);

  QPointer<QWidget> host_;
  QPointer<ProgressOverlay> overlay_;
  QList<QPointer<QDialog>> dialogs_;
  QList<QPointer<ActionSheetView>> panels_;
  platform::AlertId nextId_ = 1;
};

}  // namespace quizdeck::qt
