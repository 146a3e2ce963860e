#pragma once
// A rectangle in points, in the coordinates of the screen that lays it out
// (origin at the top left, below the navigation bar). Plain value.

namespace quizdeck {

struct QZFrame {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend constexpr bool operator==(const QZFrame&, const QZFrame&) = default;
};

}  // namespace quizdeck
