#pragma once
// The body of a service-call reply: the payload the calling service client
// interprets (object, array, text or number, as decoded).

#include "gateway/KELJsonModal.h"

namespace quizdeck {

class KELDataBody final : public KELJsonModal {
 public:
  explicit KELDataBody(const nlohmann::json& value = nullptr) { initWithDictionary(value); }

  std::optional<nlohmann::json> payload;

 protected:
  std::optional<nlohmann::json>* slot(std::string_view key) override;
};

}  // namespace quizdeck
