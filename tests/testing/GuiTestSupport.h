#pragma once
// What every GUI test shares. The application it runs in: the web engine
// without its own sandbox (test containers forbid it), one GL context shared
// by the web views, and a font with Chinese glyphs so screenshots read as a
// candidate sees them. A GUI test's main() is
//
//   int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
//
// And the waiting and the screenshots of a test that drives the real window.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <QThread>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/WebView.h"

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

// Turns the event loop until `done` holds (true) or `milliseconds` passed
// (false).
inline bool waitUntil(const std::function<bool()>& done, int milliseconds = 30000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

// Turns the event loop for `milliseconds`.
inline void pump(int milliseconds) {
  waitUntil([] { return false; }, milliseconds);
}

// Runs `script` in `web` and waits (10 s at most) for its text; none when
// the script gave none or no answer came.
inline std::optional<std::string> runScript(platform::WebView& web, const std::string& script,
                                            int milliseconds = 10000) {
  bool answered = false;
  std::optional<std::string> result;
  web.evaluate(script, [&](std::optional<std::string> text) {
    result = std::move(text);
    answered = true;
  });
  waitUntil([&] { return answered; }, milliseconds);
  return result;
}

// Saves what `widget` shows as <build>/screenshots/<name>, and also into
// $QUIZDECK_SCREENSHOTS when it is set.
inline void saveScreenshot(QWidget& widget, const QString& name) {
  const QPixmap shot = widget.grab();
  ASSERT_FALSE(shot.isNull());
  const QString dir = QUIZDECK_BINARY_DIR "/screenshots";
  QDir().mkpath(dir);
  EXPECT_TRUE(shot.save(dir + "/" + name));
  const QByteArray docs = qgetenv("QUIZDECK_SCREENSHOTS");
  if (!docs.isEmpty() && QDir().mkpath(QString::fromLocal8Bit(docs))) shot.save(QString::fromLocal8Bit(docs) + "/" + name);
}

inline int runGuiTests(int argc, char** argv) {
  prepareGuiTestApplication();
  QApplication app(argc, argv);
  useGuiTestFont();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace quizdeck::testing
