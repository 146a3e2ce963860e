/*
 * Builds the result page as plain data: frames derived from the screen size, and the candidate
 * lines read from the shared user manager, with a missing value shown as empty.
 */
#include "exam/QZSubmitSuccessView.h"

#include "core/QZUserManager.h"

namespace quizdeck {

QZSubmitSuccessView QZSubmitSuccessView::make(bool shieldResult, double width, double height) {
  QZSubmitSuccessView page;
  page.shieldResult = shieldResult;
  page.backgroundFrame = {0, 0, width, height / 2};
  page.shieldFrame = {20, 160, width - 40, 20};
  page.captionFrame = {20, 80, width - 40, 20};
  page.scoreFrame = {0, height * 0.25 - 32, width, 90};
  auto& user = QZUserManager::sharedInstence();
  page.lines = {"姓    名：" + user.displayName().value_or(""), "手机号：" + user.phoneNum().value_or(""),
                "单    位： " + user.organization().value_or("")};
  // For a screen 600 points high the image ends at 300, so the three lines sit at y 315, 343 and
  // 371.
  double y = page.backgroundFrame.height + 15;
  for (auto& frame : page.lineFrames) {
    frame = {100, y, width - 100 - 5, kLineHeight};
    y += 28;
  }
  return page;
}

void QZSubmitSuccessView::setScore(const std::string& score) { scoreText = score + " 分"; }

}  // namespace quizdeck
