#pragma once
// The offer of a newer build after a version check: an alert titled
// "新版本(<build>)" with the release description and the buttons "更新版本"
// and, unless the update is enforced, "下次再说". At most one offer is up at
// a time; "更新版本" hands the installation manifest's address to the
// platform (web addresses only). The network engine only fetches the check's
// reply; what is shown to the user is decided here. Main thread only.

#include <optional>
#include <string>

#include "gateway/KELUpgradeResult.h"
#include "platform/Presenter.h"
#include "support/LifeGuard.h"

namespace quizdeck {

class KELUpgradePrompt final {
 public:
  KELUpgradePrompt() = default;
  KELUpgradePrompt(const KELUpgradePrompt&) = delete;
  KELUpgradePrompt& operator=(const KELUpgradePrompt&) = delete;

  // Keeps the reply's manifest address and, when it names a build other
  // than this one and no offer is up, shows the alert. A reply without a
  // build number offers nothing.
  void offer(const KELUpgradeResult& result);
  // A button of the alert. Only the alert held in upgradeAlertView counts;
  // index 0 opens the manifest address when it is an http or https address.
  void alertViewClickedButtonAtIndex(platform::AlertId alert, int buttonIndex);

  const std::optional<std::string>& plistUrl() const { return plistUrl_; }
  const std::optional<platform::AlertId>& upgradeAlertView() const { return upgradeAlertView_; }
  bool shouldShowUpgradeAlert() const { return shouldShowUpgradeAlert_; }

 private:
  std::optional<std::string> plistUrl_;
  std::optional<platform::AlertId> upgradeAlertView_;
  bool shouldShowUpgradeAlert_ = true;
  support::LifeGuard alive_;
};

}  // namespace quizdeck
