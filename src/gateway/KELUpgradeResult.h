#pragma once
// The reply of the version check: the newest release's build number, notes
// and installation manifest. Values as decoded (see KELJsonModal); the JSON
// key "description" fills upgradeDescription.

#include "gateway/KELJsonModal.h"

namespace quizdeck {

class KELUpgradeResult final : public KELJsonModal {
 public:
  explicit KELUpgradeResult(const nlohmann::json& value = nullptr) { initWithDictionary(value); }

  std::optional<nlohmann::json> active;              // number, unused
  std::optional<nlohmann::json> appID;               // number, unused
  std::optional<nlohmann::json> code;                // text: build number of the newest release
  std::optional<nlohmann::json> upgradeDescription;  // text, from "description"
  std::optional<nlohmann::json> type;                // number, unused
  std::optional<nlohmann::json> url;                 // text: the installation manifest
  std::optional<nlohmann::json> enforce;             // number read as a boolean

  // `code` as text (a number as its JSON text); absent when the reply had none.
  std::optional<std::string> codeText() const;
  std::string descriptionText() const { return stringValue(upgradeDescription); }
  // `url` as text; absent when missing or not a text.
  std::optional<std::string> urlText() const;
  // true when `enforce` is true or a non-zero number (or a text of one).
  bool isEnforced() const;

 protected:
  std::optional<nlohmann::json>* slot(std::string_view key) override;
  void setValue(const std::string& key, const nlohmann::json& value) override;
};

}  // namespace quizdeck
