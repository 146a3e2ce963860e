/*
 * Builds a service-call reply from decoded JSON and classifies it. slot returns no field for any
 * key, so every top-level key goes through the setValue override, which builds a typed header from
 * "header" and a typed body from "body". outcome then turns those two into either the body or an
 * error.
 */
#include "gateway/KELData.h"

#include "support/JsonReader.h"

namespace quizdeck {

KELData KELData::fromResponseText(std::string_view text) {
  // A malformed reply is a failure value, never an exception.
  nlohmann::json value = support::JsonReader::parse(text);
  if (value.is_discarded() || !(value.is_object() || value.is_array())) {
    // The raw text is wrapped as a JSON string, which is not an object, so no field is filled and
    // outcome reports code 0.
    return KELData(nlohmann::json(std::string(text)));
  }
  return KELData(value);
}

// No key has a plain JSON slot; setValue handles "header" and "body" directly.
std::optional<nlohmann::json>* KELData::slot(std::string_view) { return nullptr; }

void KELData::setValue(const std::string& key, const nlohmann::json& value) {
  if (key == "header") {
    header.emplace(value);
  } else if (key == "body") {
    body.emplace(value);
  } else {
    setValueForUndefinedKey(key, value);
  }
}

std::variant<KELDataBody, KELRequestError> KELData::outcome() const {
  const std::int64_t code = header ? header->messageCode() : 0;
  // Code 10000 means success: the reply's body is returned, or an empty body when there is none.
  if (code == requestcode::kSuccess) return body ? *body : KELDataBody();
  return KELRequestError{code, header ? header->description() : std::string()};
}

}  // namespace quizdeck
