#pragma once
// INTERIM stand-in (replaced by the kit's own when it lands): one row of a
// kit table as the shell draws it.

#include <optional>
#include <string>

#include "uikit/Color.h"

namespace quizdeck {

struct OAKTableRow {
  std::string title;
  std::string subtitle;
  std::string detail;
  std::optional<Color> detailColor;
  double height = 44;
  std::string key;

  std::string accessibleText() const {
    std::string text;
    for (const std::string* part : {&title, &subtitle, &detail}) {
      if (part->empty()) continue;
      if (!text.empty()) text += "，";
      text += *part;
    }
    return text;
  }
};

}  // namespace quizdeck
