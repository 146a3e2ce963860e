#include "views/ScreenViews.h"

#include "ShellWindow.h"
#include "views/QZAboutView.h"
#include "views/QZMineView.h"
#include "views/QZQRCodeScanView.h"

namespace quizdeck::qt {
namespace {

template <class Model, class View>
void registerView() {
  ShellWindow::addScreenRenderer([](const std::shared_ptr<OAKViewController>& screen) -> QWidget* {
    if (auto model = std::dynamic_pointer_cast<Model>(screen)) return new View(model);
    return nullptr;
  });
}

}  // namespace

void registerSignupAndMineViews() {
  static bool done = false;
  if (done) return;
  done = true;
  registerView<QZQRCodeScanViewController, QZQRCodeScanView>();
  registerView<QZMineViewController, QZMineView>();
  registerView<QZAboutViewController, QZAboutView>();
}

}  // namespace quizdeck::qt
