/*
 * Keeps one process-wide factory in a SharedInstance and asks its stored maker for the QR sign-up
 * screen, giving null when none is set.
 */
#include "uikit/OAKScreenFactory.h"

#include "platform/SharedInstance.h"
#include "uikit/OAKViewController.h"

namespace quizdeck {

namespace {
platform::SharedInstance<OAKScreenFactory> shared;
}

OAKScreenFactory& OAKScreenFactory::sharedInstence() { return shared.get(); }

std::shared_ptr<OAKViewController> OAKScreenFactory::makeQRCodeScanScreen() const {
  return qrCodeScanMaker_ ? qrCodeScanMaker_() : nullptr;
}

}  // namespace quizdeck
