/*
 * Registers the sign-up, personal and about views with the shared ViewRegistry; the static flag
 * makes any repeat call return without registering them twice.
 */
#include "views/ScreenViews.h"

#include "views/ViewRegistry.h"
#include "views/QZAboutView.h"
#include "views/QZMineView.h"
#include "views/QZQRCodeScanView.h"

namespace quizdeck::qt {
namespace {

template <class Model, class View>
void registerView() {
  ViewRegistry::shared().addWidget<Model, View>();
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
