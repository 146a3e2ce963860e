/*
 * Maps the version-check reply's JSON keys onto the model's optional fields and reads them back as
 * text or a flag. The reply's "description" key is routed to upgradeDescription before the generic
 * setter runs.
 */
#include "gateway/KELUpgradeResult.h"

namespace quizdeck {

// Any key not listed here gives nullptr.
std::optional<nlohmann::json>* KELUpgradeResult::slot(std::string_view key) {
  if (key == "active") return &active;
  if (key == "appID") return &appID;
  if (key == "code") return &code;
  if (key == "upgradeDescription") return &upgradeDescription;
  if (key == "type") return &type;
  if (key == "url") return &url;
  if (key == "enforce") return &enforce;
  return nullptr;
}

void KELUpgradeResult::setValue(const std::string& key, const nlohmann::json& value) {
  if (key == "description") {
    upgradeDescription = value;
    return;
  }
  KELJsonModal::setValue(key, value);
}

std::optional<std::string> KELUpgradeResult::codeText() const {
  // A JSON null code counts as absent, just as a missing one does.
  if (!code || code->is_null()) return std::nullopt;
  return stringValue(code);
}

std::optional<std::string> KELUpgradeResult::urlText() const {
  if (!url || !url->is_string()) return std::nullopt;
  return url->get<std::string>();
}

bool KELUpgradeResult::isEnforced() const {
  // A JSON boolean is used as it is. Any other value goes through int64Value, and the update is
  // enforced when that value is non-zero.
  if (enforce && enforce->is_boolean()) return enforce->get<bool>();
  return int64Value(enforce) != 0;
}

}  // namespace quizdeck
