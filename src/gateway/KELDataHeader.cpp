/*
 * Maps the header's JSON keys to its fields. slot serves the five plain keys, and setValue takes
 * over "destination" to build a typed destination and "description" to fill header_description.
 * Every other key is passed on to the base setValue.
 */
#include "gateway/KELDataHeader.h"

namespace quizdeck {

std::optional<nlohmann::json>* KELDataHeader::slot(std::string_view key) {
  if (key == "messageId") return &messageId;
  if (key == "op_code") return &op_code;
  if (key == "timestamp") return &timestamp;
  if (key == "message_code") return &message_code;
  if (key == "header_description") return &header_description;
  return nullptr;
}

void KELDataHeader::setValue(const std::string& key, const nlohmann::json& value) {
  if (key == "destination") {
    destination.emplace(value);
  } else if (key == "description") {
    // The JSON key "description" has no slot of its own, so its value is stored directly in
    // header_description.
    header_description = value;
  } else {
    KELJsonModal::setValue(key, value);
  }
}

}  // namespace quizdeck
