#pragma once
// The whole reply of a service call, and the rule that tells success from
// failure. Main thread; a plain value.

#include <string_view>
#include <variant>

#include "gateway/KELDataBody.h"
#include "gateway/KELDataHeader.h"
#include "gateway/KELRequestError.h"

namespace quizdeck {

class KELData final : public KELJsonModal {
 public:
  explicit KELData(const nlohmann::json& value = nullptr) { initWithDictionary(value); }

  // Builds the reply from the response text as the HTTP layer decodes it: a
  // top-level JSON object or array is used as decoded, anything else (not
  // JSON, a bare text or number) as the raw text, which fills no field.
  static KELData fromResponseText(std::string_view text);

  std::optional<KELDataHeader> header;
  std::optional<KELDataBody> body;

  // Success exactly when the header's message_code, read as a signed 64-bit
  // integer, is 10000: then the body (empty when the reply had none or a
  // null one). Otherwise the error with that code (0 for an absent header or
  // code, or a reply that was no object) and the header's description.
  std::variant<KELDataBody, KELRequestError> outcome() const;

 protected:
  std::optional<nlohmann::json>* slot(std::string_view key) override;
  void setValue(const std::string& key, const nlohmann::json& value) override;
  // Other top-level keys are dropped without a log line.
  void setValueForUndefinedKey(const std::string&, const nlohmann::json&) override {}
};

}  // namespace quizdeck
