#pragma once
// QZResultCell: one row of the results list: the exam name, the submission
// time, a score text whose wording and colour follow the result's state, and
// a small status marker. Rows are for reading only. Plain value, main thread
// only.

#include <string>

#include "core/QZResult.h"
#include "uikit/Color.h"

namespace quizdeck {

class QZResultCell final {
 public:
  static constexpr const char* kReuseIdentifier = "QZResultCell";
  static constexpr double kDefaultScreenWidth = 375;

  static constexpr Color kRed = Color::rgb(255, 45, 81);
  static constexpr Color kLightGrey = Color::white(2.0 / 3.0);
  static constexpr Color kDarkText = Color::white(0);

  QZResultCell() = default;
  explicit QZResultCell(const QZResult& result) { setExamResult(result); }

  // Fills the row by `resultStatus`:
  //   0 "未参考" (no date), 1 "客观<objscore>", 2 "客观<objscore> / 总分<totalscore>",
  //   3 "未交卷" (no date), 4 "--- --" (no date), other: no score text (no date);
  // states 1 and 2 show the submission time as "yy/MM/dd HH:mm" and the theme's
  // navigation-bar colour on the marker (2 also on the score text); the rest a
  // red marker and light grey text. A result that hides its scores shows
  // "已交卷" in dark text instead of the score, date and marker unchanged.
  void setExamResult(const QZResult& result);

  // As QZExamCell::heightForExamCellWithName: the name in 17 points within
  // (screenWidth - 20), plus 50, at least 70.
  static double heightForResultCellWithName(const std::string& name, double screenWidth = kDefaultScreenWidth);

  // What a screen reader says for the row: name, submission time, score.
  std::string accessibleText() const;

  std::string nameText;
  std::string dateText = "--- --";
  std::string scoreText;
  Color scoreTextColor = kLightGrey;
  Color markerColor = kRed;
};

}  // namespace quizdeck
