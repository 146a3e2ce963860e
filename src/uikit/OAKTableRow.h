#pragma once
// One row of a kit table as the shell draws it: a title, an optional second
// line and an optional value on the right, and the row's height in points.
// Assistive technology reads the row as its title, second line and value.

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
  // What the owner needs to find the record behind the row (an id).
  std::string key;

  // Title, second line and value joined by "，" (empty parts left out).
  std::string accessibleText() const;
};

}  // namespace quizdeck
