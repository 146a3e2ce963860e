#pragma once
// The result page laid over the answer card once the answers were accepted:
// the locally computed objective score (or, when the exam withholds results,
// only a confirmation) and the candidate's name, phone number and
// organisation. A plain model built by QZExamAnswerViewController; the shell
// draws it on a white page the size of the card.
//
// Layout, for a screen of width W and height H (points):
//  - `backgroundImage` "question/finalresult_bg" across the top half
//    (0, 0, W, H / 2), stretched vertically with a top cap of 20 points;
//  - results withheld: `shieldFrame` (20, 160, W - 40, 20) holds the image
//    `shieldImage` followed by `shieldText`, left-aligned, title font;
//  - otherwise: `captionText` white at `captionFrame` (20, 80, W - 40, 20),
//    title font, and the score centred at `scoreFrame` (0, H * 0.25 - 32, W,
//    90): `scoreText` white, the system font of `scoreFontSize` points except
//    its last character ("分") in `unitFontSize` points;
//  - three candidate lines, `lines[i]` at `lineFrames[i]`: the first 15
//    points below the image, 100 points from the left edge, each next one 28
//    points lower, ending 5 points before the right edge.

#include <array>
#include <string>

#include "exam/QZFrame.h"

namespace quizdeck {

struct QZSubmitSuccessView {
  static constexpr const char* kBackgroundImage = "question/finalresult_bg";
  static constexpr const char* kShieldImage = "shieldResultSuc";
  static constexpr const char* kShieldText = " 您已成功提交答卷!";
  static constexpr const char* kCaptionText = "您的客观题成绩为";
  static constexpr double kBackgroundTopCap = 20;
  static constexpr double kScoreFontSize = 90;
  static constexpr double kUnitFontSize = 20;
  static constexpr double kLineHeight = 21;

  // Builds the page for a screen of `width` x `height` points.
  static QZSubmitSuccessView make(bool shieldResult, double width, double height);

  // "%@ 分" with the score (setScore:).
  void setScore(const std::string& score);

  bool shieldResult = false;
  QZFrame backgroundFrame;
  QZFrame shieldFrame;
  QZFrame captionFrame;
  QZFrame scoreFrame;
  std::string scoreText;
  // "姓    名：%@", "手机号：%@", "单    位： %@" (empty values when not stored).
  std::array<std::string, 3> lines;
  std::array<QZFrame, 3> lineFrames;
};

}  // namespace quizdeck
