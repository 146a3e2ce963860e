#pragma once
// Makes the screens the kit opens on its own but does not know: the QR
// sign-up screen opened by the page template's scan button. The composition
// root (AppDelegate) fills the makers; one shared instance
// (sharedInstence()). Main thread only.

#include <functional>
#include <memory>

namespace quizdeck {

class OAKViewController;

class OAKScreenFactory final {
 public:
  using Maker = std::function<std::shared_ptr<OAKViewController>()>;

  OAKScreenFactory() = default;
  OAKScreenFactory(const OAKScreenFactory&) = delete;
  OAKScreenFactory& operator=(const OAKScreenFactory&) = delete;

  static OAKScreenFactory& sharedInstence();

  // A fresh QR sign-up screen, or null when no maker is set.
  std::shared_ptr<OAKViewController> makeQRCodeScanScreen() const;
  void setQRCodeScanMaker(Maker maker) { qrCodeScanMaker_ = std::move(maker); }

 private:
  Maker qrCodeScanMaker_;
};

}  // namespace quizdeck
