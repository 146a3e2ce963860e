/*
 * Joins a row's non-empty title, subtitle and detail with a full-width comma for assistive
 * technology.
 */
#include "uikit/OAKTableRow.h"

namespace quizdeck {

std::string OAKTableRow::accessibleText() const {
  std::string text;
  for (const std::string* part : {&title, &subtitle, &detail}) {
    if (part->empty()) continue;
    if (!text.empty()) text += "，";
    text += *part;
  }
  return text;
}

}  // namespace quizdeck
