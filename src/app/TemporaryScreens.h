#pragma once
// TEMPORARY: the one place where the tab roots whose real screens are still
// being built are made. Each maker is one line; the work that brings a real
// screen replaces its line with it (e.g.
// `return std::make_shared<QZExamViewController>();`; the real screen puts
// its own scan button, as the personal page does). When both are real,
// AppDelegate makes them directly and this file and PlaceholderScreen go.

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
};

}  // namespace quizdeck
