/*
 * Turns one QZResult into the texts and colours of a results row, takes its height from the
 * exam-list cell and builds a spoken summary for screen readers.
 */
#include "screens/QZResultCell.h"

#include "core/Utility.h"
#include "screens/QZExamCell.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck {
namespace {

constexpr const char* kNoDate = "--- --";

// The theme's bar colour; the default theme's blue when the theme lacks it.
Color naviBarColor() { return OAKThemeManager::colorForNaviBarBarTint().value_or(Color::rgb(0, 122, 255)); }

}  // namespace

void QZResultCell::setExamResult(const QZResult& result) {
  // Every field is reset first, so a reused cell keeps nothing from the result it showed before.
  nameText = result.examname.value_or("");
  dateText = kNoDate;
  scoreText.clear();
  scoreTextColor = kLightGrey;
  markerColor = kRed;
  // Only states 1 and 2 use the formatted time; every other state keeps "--- --".
  const std::string submitted =
      result.submittime ? Utility::sharedInstence().dateString2WithDate(*result.submittime) : std::string(kNoDate);
  const std::string objective = result.objscore.value_or("");
  const std::string total = result.totalscore.value_or("");
  switch (result.resultStatus) {
    case 0: scoreText = "未参考"; break;
    case 1:
      scoreText = "客观" + objective;
      scoreTextColor = naviBarColor();
      dateText = submitted;
      markerColor = naviBarColor();
      break;
    case 2:
      // Example: objscore "40" and totalscore "85" give "客观40 / 总分85".
      scoreText = "客观" + objective + " / 总分" + total;
      scoreTextColor = kDarkText;
      dateText = submitted;
      markerColor = naviBarColor();
      break;
    case 3: scoreText = "未交卷"; break;
    case 4: scoreText = kNoDate; break;
    default: break;
  }
  // Applied after the switch, so it overrides every state's score text and colour but leaves the
  // date and marker as they are.
  if (result.shieldResult) {
    scoreText = "已交卷";
    scoreTextColor = kDarkText;
  }
}

double QZResultCell::heightForResultCellWithName(const std::string& name, double screenWidth) {
  return QZExamCell::heightForExamCellWithName(name, screenWidth);
}

std::string QZResultCell::accessibleText() const {
  // Joins the parts with full-width commas and leaves out the score when it is empty, as for an
  // unknown state.
  std::string text = nameText + "，" + dateText;
  if (!scoreText.empty()) text += "，" + scoreText;
  return text;
}

}  // namespace quizdeck
