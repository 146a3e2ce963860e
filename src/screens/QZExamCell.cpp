/*
 * Turns an exam into row texts and colours, and sizes rows from the wrapped name.
 */
#include "screens/QZExamCell.h"

#include <algorithm>

#include "core/Utility.h"
#include "platform/Platform.h"

namespace quizdeck {
namespace {

std::string formatDate(const std::optional<platform::Date>& date) {
  return date ? Utility::sharedInstence().dateStringWithDate(*date) : std::string();
}

}  // namespace

void QZExamCell::setExam(const QZExam& exam) {
  // Example: an absent start time gives " - <end>".
  dateText = formatDate(exam.starttime) + " - " + formatDate(exam.endtime);
  nameText = exam.examname.value_or("");
  stateText = QZExam::descForExamStatus(exam);
  const auto colors = QZExam::colorForExamStatus(exam);
  // Index 0 colours the label text and index 1 the marker.
  stateTextColor = colors[0];
  markerColor = colors[1];
}

double QZExamCell::heightForExamCellWithName(const std::string& name, double screenWidth) {
  // Example: a name measuring 18 points gives max(70, 68) = 70. An empty name skips measuring and
  // also gets 70.
  const double textHeight = name.empty() ? 0 : platform::textMetrics().heightForText(name, screenWidth - 20, 17);
  return std::max(70.0, textHeight + 50);
}

std::string QZExamCell::accessibleText() const { return nameText + "，" + dateText + "，" + stateText; }

}  // namespace quizdeck
