#pragma once
// The header of a service-call reply. Values as decoded (see KELJsonModal);
// the JSON key "description" fills header_description.

#include "gateway/KELHeaderDestination.h"

namespace quizdeck {

class KELDataHeader final : public KELJsonModal {
 public:
  explicit KELDataHeader(const nlohmann::json& value = nullptr) { initWithDictionary(value); }

  std::optional<nlohmann::json> messageId;     // text
  std::optional<nlohmann::json> op_code;       // number
  std::optional<nlohmann::json> timestamp;     // number
  std::optional<KELHeaderDestination> destination;
  std::optional<nlohmann::json> message_code;  // number; 10000 is success
  std::optional<nlohmann::json> header_description;  // text, from "description"

  // message_code read as a signed 64-bit integer; 0 when absent or unreadable.
  std::int64_t messageCode() const { return int64Value(message_code); }
  // header_description as text; empty when absent.
  std::string description() const { return stringValue(header_description); }

 protected:
  std::optional<nlohmann::json>* slot(std::string_view key) override;
  void setValue(const std::string& key, const nlohmann::json& value) override;
};

}  // namespace quizdeck
