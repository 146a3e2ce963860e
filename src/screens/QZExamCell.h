#pragma once
// QZExamCell: one row of the exam list as the shell draws it: the exam's time
// window, its name, its state label and the two colours of that state (the
// label's text and the small status marker beside it). The state is always
// told in words as well as by colour. Plain value, main thread only.

#include <string>

#include "core/QZExam.h"
#include "uikit/Color.h"

namespace quizdeck {

class QZExamCell final {
 public:
  static constexpr const char* kReuseIdentifier = "QZExamCell";
  // The width the rows are laid out in until the shell reports its own: a
  // phone held upright.
  static constexpr double kDefaultScreenWidth = 375;

  QZExamCell() = default;
  explicit QZExamCell(const QZExam& exam) { setExam(exam); }

  // Fills the row: "<start> - <end>" each as "MM/dd HH:mm" in local time (an
  // absent time reads as an empty side), the name, and the label and colours
  // of QZExam::descForExamStatus / colorForExamStatus.
  void setExam(const QZExam& exam);

  // The height of a row showing `name`: the name wrapped in the 17-point
  // system font within (screenWidth - 20) points, plus 50; at least 70.
  static double heightForExamCellWithName(const std::string& name, double screenWidth = kDefaultScreenWidth);

  // What a screen reader says for the row: name, time window, state.
  std::string accessibleText() const;

  std::string dateText;
  std::string nameText;
  std::string stateText;
  Color stateTextColor;
  Color markerColor;
};

}  // namespace quizdeck
