#pragma once
// A colour as the screens and the theme hand it around: red, green, blue and
// alpha, each from 0 to 1. Plain value; the Qt shell turns it into its own.

namespace quizdeck {

struct Color {
  double r = 0;
  double g = 0;
  double b = 0;
  double a = 1;

  // From 0-255 components, as colours are written in the theme and the screens.
  static constexpr Color rgb(int red, int green, int blue, double alpha = 1) {
    return Color{red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  // A grey of the given whiteness (0 black, 1 white).
  static constexpr Color white(double whiteness, double alpha = 1) {
    return Color{whiteness, whiteness, whiteness, alpha};
  }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace quizdeck
