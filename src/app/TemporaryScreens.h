#pragma once
// TEMPORARY: the one place where the three tab roots and the QR sign-up
// screen are made while their real screens are being built. Each maker is
// one line; the work that brings a real screen replaces its line with it
// (e.g. `return std::make_shared<QZExamViewController>();`). When all four
// are real, AppDelegate makes them directly and this file and
// PlaceholderScreen go.

#include <memory>

namespace quizdeck {

class OAKTemplateViewController;

class TemporaryScreens final {
 public:
  TemporaryScreens() = delete;

  // The first tab's root: the exam list ("考试").
  static std::shared_ptr<OAKTemplateViewController> makeExamListScreen();
  // The second tab's root: the results list ("查成绩").
  static std::shared_ptr<OAKTemplateViewController> makeResultScreen();
  // The third tab's root: the personal page ("我"); fetches the user's
  // details when made.
  static std::shared_ptr<OAKTemplateViewController> makeMineScreen();
  // The QR sign-up screen ("报名"), opened by the tab roots' scan button.
  static std::shared_ptr<OAKTemplateViewController> makeQRCodeScanScreen();
};

}  // namespace quizdeck
