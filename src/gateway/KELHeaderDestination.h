#pragma once
// Where a service call was routed: the "destination" object of a reply
// header. Values as decoded (see KELJsonModal).

#include "gateway/KELJsonModal.h"

namespace quizdeck {

class KELHeaderDestination final : public KELJsonModal {
 public:
  explicit KELHeaderDestination(const nlohmann::json& value = nullptr) { initWithDictionary(value); }

  std::optional<nlohmann::json> source;   // number
  std::optional<nlohmann::json> target;   // number
  std::optional<nlohmann::json> service;  // text
  std::optional<nlohmann::json> version;  // text
  std::optional<nlohmann::json> mode;     // number
  std::optional<nlohmann::json> sync;     // number

 protected:
  std::optional<nlohmann::json>* slot(std::string_view key) override;
};

}  // namespace quizdeck
