/*
 * Makes the exam-list and results tab roots as PlaceholderScreens titled with their tab names.
 */
#include "app/TemporaryScreens.h"

#include "app/PlaceholderScreen.h"

namespace quizdeck {

std::shared_ptr<OAKTemplateViewController> TemporaryScreens::makeExamListScreen() {
  // The title matches the first tab's title, "考试".
  return std::make_shared<PlaceholderScreen>("考试");
}

std::shared_ptr<OAKTemplateViewController> TemporaryScreens::makeResultScreen() {
  return std::make_shared<PlaceholderScreen>("查成绩");
}

}  // namespace quizdeck
