#pragma once
// A rectangle in points, origin at the top left, as the kit's models lay out
// the pieces the shell draws. Plain value.

namespace quizdeck {

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double maxX() const { return x + width; }
  double maxY() const { return y + height; }
  bool contains(double px, double py) const { return px >= x && px < x + width && py >= y && py < y + height; }

  friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace quizdeck
