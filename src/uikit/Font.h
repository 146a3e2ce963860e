#pragma once
// A font as the theme hands it out: the system font at a point size. Plain
// value; the Qt shell maps it onto its own system font.

namespace quizdeck {

struct Font {
  double pointSize = 0;

  friend constexpr bool operator==(const Font&, const Font&) = default;
};

}  // namespace quizdeck
