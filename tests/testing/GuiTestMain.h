#pragma once
// The application every GUI test runs in: the web engine without its own
// sandbox (test containers forbid it), one GL context shared by the web
// views, and a font with Chinese glyphs so screenshots read as a candidate
// sees them. A GUI test's main() is
//
//   int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }

#include <QApplication>
#include <QFont>

#include <gtest/gtest.h>

namespace quizdeck::testing {

// Sets up what a QApplication of a test needs before it is made.
inline void prepareGuiTestApplication() {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

// Gives the running application the test font.
inline void useGuiTestFont() {
  QFont font = QApplication::font();
  font.setFamilies({font.family(), "WenQuanYi Micro Hei"});
  QApplication::setFont(font);
}

inline int runGuiTests(int argc, char** argv) {
  prepareGuiTestApplication();
  QApplication app(argc, argv);
  useGuiTestFont();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace quizdeck::testing
