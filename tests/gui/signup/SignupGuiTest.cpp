// QR sign-up and the personal page in the real window against a sandbox:
// the decoder reads QR pictures made by another encoder (qrencode), turned
// and scaled; dropping such a picture on the scan screen signs up for the
// sandbox's QR exam and brings back the exam list; the personal page shows
// the fetched profile with the avatar, opens the about screen and signs out
// from the keyboard. Screenshots go to the build directory (and to
// $QUIZDECK_SCREENSHOTS when set).

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFont>
#include <QKeyEvent>
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <zlib.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "QrDecoder.h"
#include "QtPresenter.h"
#include "ShellApplication.h"
#include "ShellWindow.h"
#include "app/AppDelegate.h"
#include "core/QZHTTPEngine.h"
#include "core/QZUserManager.h"
#include "gateway/KELLoginViewController.h"
#include "platform/Platform.h"
#include "screens/QZAboutViewController.h"
#include "screens/QZMineViewController.h"
#include "screens/QZQRCodeScanViewController.h"
#include "testing/GuiTestSupport.h"
#include "testing/SandboxProcess.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "views/QZMineView.h"
#include "views/QZQRCodeScanView.h"

namespace quizdeck::qt {
namespace {

using quizdeck::testing::pump;
using quizdeck::testing::saveScreenshot;
using quizdeck::testing::waitUntil;

// A QR picture of `text` made by qrencode (module size `dot` pixels).
QImage qrencode(const QString& text, const QString& path, int dot = 8) {
  QProcess process;
  process.start("qrencode", {"-o", path, "-s", QString::number(dot), "-m", "4", text});
  if (!process.waitForFinished(10000) || process.exitCode() != 0) return {};
  return QImage(path);
}

// The signature and header chunk of a PNG of `width` × `height` grey pixels
// (then the start of a data chunk and the end chunk): enough for a reader to
// tell the size.
QByteArray pngHeaderOnly(quint32 width, quint32 height) {
  auto chunk = [](const QByteArray& type, const QByteArray& data) {
    QByteArray out;
    const quint32 length = static_cast<quint32>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((length >> shift) & 0xff));
    const QByteArray body = type + data;
    out += body;
    const quint32 crc = static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), body.size()));
    for (int shift = 24; shift >= 0; shift -= 8) out.append(static_cast<char>((crc >> shift) & 0xff));
    return out;
  };
  QByteArray header;
  for (quint32 value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.append(static_cast<char>((value >> shift) & 0xff));
  }
  header.append(char(8)).append(char(0)).append(char(0)).append(char(0)).append(char(0));
  // A reader stops at the first data chunk once it knows the header.
  return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray("\x78\x9c", 2)) +
         chunk("IEND", {});
}

// `image` turned by `angle` degrees and scaled by `scale`, on white.
QImage turnedAndScaled(const QImage& image, double angle, double scale) {
  QTransform transform;
  transform.rotate(angle);
  transform.scale(scale, scale);
  const QRect bounds = transform.mapRect(image.rect());
  QImage canvas(bounds.size() + QSize(40, 40), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(20 - bounds.left(), 20 - bounds.top());
  painter.setTransform(transform, true);
  painter.drawImage(0, 0, image);
  painter.end();
  return canvas;
}

template <class T>
T* findView(QWidget& root) {
  for (T* view : root.findChildren<T*>()) {
    if (view->isVisible()) return view;
  }
  return nullptr;
}

class SignupGuiTest : public ::testing::Test {
 protected:
  static bool haveQrencode() { return !QStandardPaths::findExecutable("qrencode").isEmpty(); }

  void SetUp() override { ASSERT_TRUE(sandbox_.running()) << sandbox_.error(); }
  void TearDown() override { shell_.reset(); }

  void launchAndSignIn() {
    ShellOptions options;
    options.home = std::filesystem::path(home_.path().toStdString());
    options.servers = ServerConfig::allAt(sandbox_.baseUrl());
    options.singleInstance = false;
    shell_ = std::make_unique<ShellApplication>(options);
    ASSERT_TRUE(shell_->start());
    auto* login = dynamic_cast<KELLoginViewController*>(shell_->delegate().window().rootViewController().get());
    ASSERT_NE(login, nullptr);
    // Type into the sign-on form as a person would.
    ASSERT_TRUE(waitUntil([&] {
      return quizdeck::testing::runScript(*login->loginWebView(),
                                          "document.getElementById('uname') ? 'form' : 'none'", 5000) == "form";
    }));
    login->loginWebView()->evaluate(
        "document.getElementById('uname').value = 'demo';"
        "document.getElementById('pwd').value = 'quizdeck';"
        "document.getElementById('submit').click(); 'sent'",
        [](std::optional<std::string>) {});
    ASSERT_TRUE(waitUntil([&] { return shell_->delegate().mainTabBar() != nullptr; }));
  }

  // A sign-up address of the sandbox, as the organisation's posters carry.
  std::string codeFor(const std::string& examId) const { return sandbox_.baseUrl() + "/signup?examid=" + examId; }

  // Presses `title` in the question that opens (false when none opens or it
  // has no such button); the question names the exam first.
  bool answerQuestion(const QString& title, const std::string& mustName) {
    if (!waitUntil([&] { return !shell_->presenter().openDialogs().isEmpty(); }, 10000)) return false;
    QDialog* dialog = shell_->presenter().openDialogs().back();
    bool named = false;
    for (auto* label : dialog->findChildren<QLabel*>()) named = named || label->text().contains(QString::fromStdString(mustName));
    EXPECT_TRUE(named) << "the question names " << mustName;
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == title) {
        button->click();
        return true;
      }
    }
    return false;
  }

  OAKTabBarController& tabs() { return *shell_->delegate().mainTabBar(); }
  OAKNavigationController& stack(std::size_t tab) {
    return dynamic_cast<OAKNavigationController&>(*tabs().viewControllers().at(tab));
  }
  // Whether the exam list now holds `examId` (asked of the service the list uses).
  bool examListHas(const std::string& examId) {
    bool done = false;
    bool found = false;
    QZHTTPEngine::sharedInstence().getExamListAtPage(
        0,
        [&](const std::vector<QZExam>& exams) {
          for (const auto& exam : exams) found = found || exam.examid == examId;
          done = true;
        },
        [&](const KELRequestError&) { done = true; });
    waitUntil([&] { return done; }, 10000);
    return found;
  }

  testing::SandboxProcess sandbox_;
  QTemporaryDir home_;
  QTemporaryDir pictures_;
  std::unique_ptr<ShellApplication> shell_;
};

TEST_F(SignupGuiTest, ReadsQrPicturesOfAnotherEncoderTurnedAndScaled) {
  if (!haveQrencode()) GTEST_SKIP() << "qrencode is not installed (scripts/install-deps installs it)";
  const QString text = "https://exam.example.com/signup?examid=E1011&from=poster";
  const QImage original = qrencode(text, pictures_.filePath("plain.png"));
  ASSERT_FALSE(original.isNull());
  const struct {
    double angle;
    double scale;
  } cases[] = {{0, 1}, {90, 1}, {180, 0.6}, {17, 1}, {33, 0.7}, {45, 2.5}, {-60, 1.3}, {8, 0.45}};
  for (const auto& c : cases) {
    const QImage picture = turnedAndScaled(original, c.angle, c.scale);
    const QString path = pictures_.filePath(QString("qr-%1-%2.png").arg(c.angle).arg(c.scale));
    ASSERT_TRUE(picture.save(path));
    const QrPictureResult result = decodeQrPicture(path);
    EXPECT_TRUE(result.error.isEmpty()) << result.error.toStdString();
    EXPECT_EQ(result.texts, std::vector<std::string>{text.toStdString()}) << "angle " << c.angle << ", scale " << c.scale;
  }
  // A picture without a code, and files that are no pictures.
  QImage blank(300, 300, QImage::Format_RGB32);
  blank.fill(Qt::white);
  ASSERT_TRUE(blank.save(pictures_.filePath("blank.png")));
  EXPECT_TRUE(decodeQrPicture(pictures_.filePath("blank.png")).texts.empty());
  EXPECT_TRUE(decodeQrPicture(pictures_.filePath("blank.png")).error.isEmpty());
  QFile notPicture(pictures_.filePath("notes.png"));
  ASSERT_TRUE(notPicture.open(QIODevice::WriteOnly));
  notPicture.write("examid=E1011");
  notPicture.close();
  EXPECT_FALSE(decodeQrPicture(pictures_.filePath("notes.png")).error.isEmpty());
  EXPECT_FALSE(decodeQrPicture(pictures_.filePath("missing.png")).error.isEmpty());
  // A file far larger than any QR picture is not read at all.
  QFile huge(pictures_.filePath("huge.png"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  ASSERT_TRUE(huge.resize(kMaxQrPictureBytes + 1));
  huge.close();
  EXPECT_EQ(decodeQrPicture(pictures_.filePath("huge.png")).error.toStdString(), "图片太大");
  // A small file whose header announces 60000 × 60000 pixels is refused
  // before a pixel is decoded.
  QFile bomb(pictures_.filePath("bomb.png"));
  ASSERT_TRUE(bomb.open(QIODevice::WriteOnly));
  bomb.write(pngHeaderOnly(60000, 60000));
  bomb.close();
  EXPECT_LT(bomb.size(), 100);
  EXPECT_EQ(decodeQrPicture(pictures_.filePath("bomb.png")).error.toStdString(), "图片太大");
}

TEST_F(SignupGuiTest, SignsUpFromADroppedQrPictureAndTheExamListReloads) {
  if (!haveQrencode()) GTEST_SKIP() << "qrencode is not installed (scripts/install-deps installs it)";
  launchAndSignIn();
  ASSERT_FALSE(examListHas("E1011")) << "the QR exam is not assigned before sign-up";

  // The scan button of the exam list opens the scan screen without the tab bar.
  auto* examList = dynamic_cast<OAKViewController*>(stack(0).viewControllers().front().get());
  ASSERT_TRUE(examList->tapRightBarButton());
  ASSERT_TRUE(waitUntil([&] { return findView<QZQRCodeScanView>(shell_->window()) != nullptr; }, 5000));
  QZQRCodeScanView* scan = findView<QZQRCodeScanView>(shell_->window());
  EXPECT_TRUE(tabs().isTabBarHidden());
  EXPECT_EQ(scan->statusLabel()->accessibleName().toStdString(), "等待扫描二维码");
  pump(300);
  saveScreenshot(shell_->window(), "signup-scan.png");

  // A picture of a poster photographed at an angle, as another program made it.
  const QImage code = qrencode(QString::fromStdString(codeFor("E1011")), pictures_.filePath("code.png"));
  ASSERT_FALSE(code.isNull());
  const QString path = pictures_.filePath("poster.png");
  ASSERT_TRUE(turnedAndScaled(code, 23, 0.8).save(path));

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(path)});
  QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(scan, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(scan, &drop);
  // The picture is read off the window's thread; then the candidate is asked.
  ASSERT_TRUE(answerQuestion(QString::fromUtf8("报名"), "E1011"));

  // The sandbox answers "处理中" twice, then accepts: retries a second apart.
  ASSERT_TRUE(waitUntil([&] { return findView<QZQRCodeScanView>(shell_->window()) == nullptr; }, 15000))
      << "the scan screen closes after 报名成功";
  EXPECT_EQ(tabs().selectedIndex(), 0u);
  EXPECT_FALSE(tabs().isTabBarHidden());
  EXPECT_EQ(shell_->presenter().overlay()->text().toStdString(), "报名成功");
  EXPECT_TRUE(examListHas("E1011"));
  pump(400);
  saveScreenshot(shell_->window(), "signup-done.png");
}

TEST_F(SignupGuiTest, APastedCodeOfAnUnknownExamShowsTheServersMessageAndScansOn) {
  launchAndSignIn();
  tabs().setSelectedIndex(1);
  auto* results = dynamic_cast<OAKViewController*>(stack(1).viewControllers().front().get());
  ASSERT_TRUE(results->tapRightBarButton());
  ASSERT_TRUE(waitUntil([&] { return findView<QZQRCodeScanView>(shell_->window()) != nullptr; }, 5000));
  QZQRCodeScanView* scan = findView<QZQRCodeScanView>(shell_->window());
  scan->codeField()->setText(QString::fromStdString(codeFor("E9999")));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(scan->codeField(), &enter);
  ASSERT_TRUE(answerQuestion(QString::fromUtf8("报名"), "E9999"));
  ASSERT_TRUE(waitUntil([&] { return scan->statusLabel()->text() == QString::fromUtf8("考试不存在"); }, 10000));
  EXPECT_EQ(shell_->presenter().overlay()->text().toStdString(), "考试不存在");
  EXPECT_EQ(findView<QZQRCodeScanView>(shell_->window()), scan) << "still scanning";
  // A text without an exam id, and a code of another server: nothing asked.
  for (const char* text : {"hello", "https://evil.example/signup?examid=E1011"}) {
    EXPECT_TRUE(scan->submitText(text));
    EXPECT_EQ(scan->statusLabel()->text().toStdString(), "错误的二维码");
    EXPECT_TRUE(shell_->presenter().openDialogs().isEmpty());
    pump(1200);  // the rescan a second later
  }
  pump(200);
  saveScreenshot(shell_->window(), "signup-error.png");
}

TEST_F(SignupGuiTest, ThePersonalPageShowsTheProfileOpensAboutAndSignsOutByKeyboard) {
  launchAndSignIn();
  tabs().setSelectedIndex(2);
  ASSERT_TRUE(waitUntil([&] { return findView<QZMineView>(shell_->window()) != nullptr; }, 5000));
  QZMineView* mine = findView<QZMineView>(shell_->window());
  EXPECT_TRUE(stack(2).topViewController()->rightBarButtonItem().has_value()) << "the scan button";
  ASSERT_TRUE(waitUntil([&] { return mine->hasLoadedAvatar(); }, 15000)) << "the avatar arrives from the photo address";
  EXPECT_EQ(QZUserManager::sharedInstence().displayName(), "张明");
  const auto& rows = mine->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0][0]->accessibleName().toStdString(), "张明");
  EXPECT_EQ(rows[1][0]->accessibleName().toStdString(), "清除应用缓存");
  EXPECT_EQ(rows[1][1]->accessibleName().toStdString(), "关于Quizdeck");
  EXPECT_EQ(rows[2][0]->accessibleName().toStdString(), "退出当前账号");
  pump(300);
  saveScreenshot(shell_->window(), "mine.png");

  rows[1][1]->click();
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<QZAboutViewController*>(stack(2).topViewController()); }, 5000));
  pump(300);
  saveScreenshot(shell_->window(), "about.png");
  stack(2).popViewController(false);
  ASSERT_TRUE(waitUntil([&] { return findView<QZMineView>(shell_->window()) != nullptr; }, 5000));
  mine = findView<QZMineView>(shell_->window());

  // Sign out with the keyboard: focus the row, Enter, then Enter on "确定".
  mine->rows()[2][0]->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(mine->rows()[2][0], &enter);
  ASSERT_TRUE(waitUntil([&] { return !shell_->presenter().openDialogs().isEmpty(); }, 5000));
  QDialog* sheet = shell_->presenter().openDialogs().back();
  pump(300);
  saveScreenshot(*sheet, "mine-signout-sheet.png");
  QPushButton* confirm = nullptr;
  for (auto* button : sheet->findChildren<QPushButton*>())
    if (button->text() == QString::fromUtf8("确定")) confirm = button;
  ASSERT_NE(confirm, nullptr);
  confirm->setFocus();
  QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
  QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
  QApplication::sendEvent(confirm, &space);
  QApplication::sendEvent(confirm, &spaceUp);
  ASSERT_TRUE(waitUntil([&] { return shell_->delegate().mainTabBar() == nullptr; }, 5000)) << "signed out";
  EXPECT_EQ(QZUserManager::sharedInstence().userId(), std::nullopt);
}

}  // namespace
}  // namespace quizdeck::qt

int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
