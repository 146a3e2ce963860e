// The shell as a desktop window (offscreen, no server): an alert or action
// sheet is an opaque window showing the dimmed window behind its card (a
// see-through window comes out black on an X server without a compositing
// manager), and the window opens where and as large as it was left.

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QTemporaryDir>
#include <QWebEngineProfile>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "QtPresenter.h"
#include "QtWebView.h"
#include "ShellWindow.h"
#include "testing/GuiTestSupport.h"
#include "uikit/OAKWindow.h"
#include "views/ViewStyle.h"
#include "views/WebViewOwner.h"
#include "views/WebViewSlot.h"

namespace quizdeck::qt {
namespace {

using quizdeck::testing::pump;
using quizdeck::testing::waitUntil;

void paint(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, color);
  widget.setPalette(palette);
  widget.setAutoFillBackground(true);
  widget.update();
}

// What a candidate sees in a corner of a sheet, away from its card: the
// window behind, dimmed; fully opaque, so no compositor is needed.
QColor corner(QDialog& sheet) {
  return sheet.grab().toImage().pixelColor(4, 4);
}

bool near(const QColor& seen, const QColor& wanted) {
  return std::abs(seen.red() - wanted.red()) <= 3 && std::abs(seen.green() - wanted.green()) <= 3 &&
         std::abs(seen.blue() - wanted.blue()) <= 3;
}

TEST(SheetTest, AlertsAndActionSheetsShowTheDimmedWindowOnAnOpaqueSurfaceThatFollowsIt) {
  QWidget host;
  host.resize(375, 667);
  paint(host, Qt::white);
  host.show();
  QtPresenter presenter;
  presenter.setHost(&host);

  struct Case {
    const char* what;
    std::function<void()> show;
  } cases[] = {
      {"alert", [&] { presenter.showAlert("提示", "确定交卷吗？", {"取消", "交卷"}, 0, nullptr); }},
      {"action sheet", [&] { presenter.showActionSheet("", {"退出登录"}, "取消", nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    paint(host, Qt::white);
    pump(50);
    c.show();
    ASSERT_TRUE(waitUntil([&] { return presenter.openDialogs().size() == 1; }, 5000));
    QDialog& sheet = *presenter.openDialogs().front();
    EXPECT_FALSE(sheet.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(sheet.size(), host.size());
    const QColor dimmedWhite = corner(sheet);
    EXPECT_EQ(dimmedWhite.alpha(), 255);
    EXPECT_TRUE(near(dimmedWhite, QColor(153, 153, 153))) << dimmedWhite.name().toStdString();
    if (QGuiApplication::platformName() == "xcb") {
      // What the X server itself shows there (gui_desktop_x11: Xvfb, no
      // compositing manager to blend a see-through window).
      const QPoint at = sheet.mapToGlobal(QPoint(4, 4));
      QColor shown;
      EXPECT_TRUE(waitUntil([&] {
        shown = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
        return near(shown, QColor(153, 153, 153));
      }, 3000)) << "on the screen: " << shown.name().toStdString();
    }

    // The window behind changes (a clock ticks): within a second or so the
    // sheet shows it.
    paint(host, QColor(0, 0, 255));
    EXPECT_TRUE(waitUntil([&] { return near(corner(sheet), QColor(0, 0, 153)); }, 3000))
        << corner(sheet).name().toStdString();
    sheet.reject();
    ASSERT_TRUE(waitUntil([&] { return presenter.openDialogs().isEmpty(); }, 5000));
  }
}

// A question page uses the width of a wide window by being drawn larger, not
// by running its lines across the whole screen.
TEST(PageWidthTest, APageIsLaidOutPhoneWideAndDrawnLargerInAWideWindow) {
  QTemporaryDir dir;
  const std::filesystem::path page = dir.filePath("1.html").toStdString();
  std::ofstream(page) << "<!DOCTYPE html><html><body><p>第1题</p></body></html>";
  QWebEngineProfile profile;
  auto owner = std::make_shared<WebViewOwner>();
  auto web = std::make_shared<QtWebView>(&profile, owner);
  WebViewSlot slot(*owner);
  slot.setWebView(web);
  slot.show();
  web->loadFile(page);
  ASSERT_TRUE(waitUntil([&] { return testing::runScript(*web, "document.readyState") == "complete"; }));

  const struct {
    int windowWidth;
    const char* cssWidth;  // what the page lays its lines out to
  } cases[] = {{375, "375"}, {640, "640"}, {800, "640"}, {1920, "1280"}, {2560, "1707"}};
  for (const auto& c : cases) {
    slot.resize(c.windowWidth, 700);
    EXPECT_TRUE(waitUntil([&] { return testing::runScript(*web, "String(window.innerWidth)") == c.cssWidth; }, 5000))
        << c.windowWidth << " wide: " << testing::runScript(*web, "String(window.innerWidth)").value_or("?");
  }
  slot.setWebView(nullptr);
  // The page goes before its profile.
  web.reset();
  owner.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// On a double-density screen (gui_desktop_2x runs this with QT_SCALE_FACTOR=2)
// a theme image is drawn with its @2x pixels one for one, not scaled up from
// a blurred half-size picture; on a single-density screen it takes the same
// room in points.
TEST(HighDensityTest, ThemeImagesDrawTheirDoubleSizePixelsOneForOne) {
  const std::filesystem::path file = std::filesystem::path(QUIZDECK_SOURCE_DIR) /
                                     "resources/ThemeDefault.bundle/tabBar/tabbarcontroller_icon_test_press@2x.png";
  const QImage source = QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_ARGB32);
  ASSERT_FALSE(source.isNull());
  QLabel label;
  label.setContentsMargins(0, 0, 0, 0);
  label.setPixmap(ViewStyle::pointPixmap(file));
  label.resize(label.sizeHint());
  label.show();
  EXPECT_EQ(label.size(), source.size() / 2) << "an image takes its size in points";

  const QImage drawn = label.grab().toImage().convertToFormat(QImage::Format_ARGB32);
  if (drawn.devicePixelRatio() < 2) GTEST_SKIP() << "a single-density screen (see gui_desktop_2x)";
  ASSERT_EQ(drawn.size(), source.size());
  int compared = 0;
  for (int y = 0; y < source.height(); ++y) {
    for (int x = 0; x < source.width(); ++x) {
      if (source.pixelColor(x, y).alpha() != 255) continue;
      ASSERT_EQ(drawn.pixel(x, y), source.pixel(x, y)) << "at " << x << "," << y;
      ++compared;
    }
  }
  EXPECT_GT(compared, 100);
}

class WindowGeometryTest : public ::testing::Test {
 protected:
  std::unique_ptr<ShellWindow> open() {
    auto window = std::make_unique<ShellWindow>(model_, webViews_);
    window->rememberGeometryIn(file_);
    window->show();
    pump(20);
    return window;
  }

  QTemporaryDir dir_;
  QString file_ = dir_.filePath("window.ini");
  OAKWindow model_;
  std::shared_ptr<WebViewOwner> webViews_ = std::make_shared<WebViewOwner>();
};

TEST_F(WindowGeometryTest, OpensPhoneSizedThenWhereAndAsLargeAsItWasLeft) {
  {
    auto first = open();
    EXPECT_EQ(first->size(), ShellWindow::kDefaultSize);
    EXPECT_EQ(first->minimumSize(), ShellWindow::kMinimumSize);
    first->setGeometry(140, 90, 1100, 820);
    pump(20);
    first->close();  // closing keeps it
  }
  auto second = open();
  EXPECT_EQ(second->geometry(), QRect(140, 90, 1100, 820));

  // The shell saves on its way out, also when it quits without a close.
  second->resize(700, 600);
  second->saveGeometry();
  second.reset();
  EXPECT_EQ(open()->size(), QSize(700, 600));
}

TEST_F(WindowGeometryTest, AnUnreadableFileGivesTheDefaultWindow) {
  QFile file(file_);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("[window]\ngeometry=@ByteArray(not a geometry)\n");
  file.close();
  EXPECT_EQ(open()->size(), ShellWindow::kDefaultSize);
}

}  // namespace
}  // namespace quizdeck::qt

int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
