/*
 * Maps each key of a reply header's destination object to its field; any other key gets no storage
 * and counts as undefined.
 */
#include "gateway/KELHeaderDestination.h"

namespace quizdeck {

std::optional<nlohmann::json>* KELHeaderDestination::slot(std::string_view key) {
  if (key == "source") return &source;
  if (key == "target") return &target;
  if (key == "service") return &service;
  if (key == "version") return &version;
  if (key == "mode") return &mode;
  if (key == "sync") return &sync;
  return nullptr;
}

}  // namespace quizdeck
