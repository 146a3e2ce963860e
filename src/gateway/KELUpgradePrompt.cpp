#include "gateway/KELUpgradePrompt.h"

#include <memory>
#include <vector>

#include "platform/Platform.h"
#include "platform/UrlOpener.h"
#include "support/Log.h"
#include "support/Text.h"

namespace quizdeck {

void KELUpgradePrompt::offer(const KELUpgradeResult& result) {
  plistUrl_ = result.urlText();
  const auto code = result.codeText();
  // A reply without a build number (an error page, a broken reply) offers
  // nothing: there is no release to name.
  if (!code || code->empty()) return;
  if (*code == platform::device().bundleVersion() || !shouldShowUpgradeAlert_) return;
  std::vector<std::string> buttons = {"更新版本"};
  if (!result.isEnforced()) buttons.emplace_back("下次再说");
  shouldShowUpgradeAlert_ = false;
  const auto token = alive_.token();
  auto id = std::make_shared<platform::AlertId>(0);
  // An enforced update has no "下次再说": its card waits for "更新版本".
  const int cancelIndex = buttons.size() > 1 ? 1 : platform::kNoCancelButton;
  *id = platform::presenter().showAlert("新版本(" + *code + ")", result.descriptionText(), buttons, cancelIndex,
                                        [this, token, id](int index) {
                                          if (token.alive()) alertViewClickedButtonAtIndex(*id, index);
                                        });
  upgradeAlertView_ = *id;
}

void KELUpgradePrompt::alertViewClickedButtonAtIndex(platform::AlertId alert, int buttonIndex) {
  if (!upgradeAlertView_ || *upgradeAlertView_ != alert) return;
  upgradeAlertView_.reset();
  shouldShowUpgradeAlert_ = true;
  if (buttonIndex != 0 || !plistUrl_) return;
  // The manifest address comes from a server reply: hand the system nothing
  // but a web address.
  const std::string& url = *plistUrl_;
  auto hasScheme = [&](const char* scheme) {
    const std::string prefix = std::string(scheme) + "://";
    return url.size() > prefix.size() && support::startsWithIgnoringCase(url, prefix);
  };
  if (!hasScheme("http") && !hasScheme("https")) {
    log::debug("升级地址不是网页地址，已忽略:{}", url);
    return;
  }
  platform::urlOpener().openURL(url);
}

}  // namespace quizdeck
