/*
 * Maps only the "payload" key to a field; any other key gets no slot.
 */
#include "gateway/KELDataBody.h"

namespace quizdeck {

std::optional<nlohmann::json>* KELDataBody::slot(std::string_view key) {
  return key == "payload" ? &payload : nullptr;
}

}  // namespace quizdeck
