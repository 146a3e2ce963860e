/*
 * Builds one detail row from the value's wrapped height: a value 40 points high gives a 60-point
 * row, and one 18 high gets the 44-point minimum.
 */
#include "exam/QZExamDetailCell.h"

#include <algorithm>

#include "platform/Platform.h"

namespace quizdeck {

QZExamDetailCell QZExamDetailCell::make(std::string title, std::string value, double screenWidth) {
  QZExamDetailCell cell;
  const double textHeight = platform::textMetrics().heightForText(value, screenWidth - 20, kValueFontSize);
  cell.height = std::max(kMinimumHeight, textHeight + 20);
  cell.title = std::move(title);
  cell.value = std::move(value);
  return cell;
}

}  // namespace quizdeck
