#pragma once
// One row of the exam entry screen: a title on the left and its value on the
// right. The row is as high as the value wrapped at the screen width minus
// 20 in the 17-point system font, plus 20, and at least 44 points.

#include <string>

namespace quizdeck {

struct QZExamDetailCell {
  static constexpr double kMinimumHeight = 44;
  static constexpr double kValueFontSize = 17;

  // The row for `title`/`value` on a screen `screenWidth` points wide.
  static QZExamDetailCell make(std::string title, std::string value, double screenWidth);

  std::string title;
  std::string value;
  double height = kMinimumHeight;
};

}  // namespace quizdeck
