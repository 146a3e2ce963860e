// Nothing is sent, switched or shown against the candidate's will, in the
// real window (offscreen) against a sandbox:
//  - the presenter's rule for a dismissal without a choice (Escape, the
//    close button), as one table of dialogs;
//  - Escape on the time-out card's question submits nothing, Escape on the
//    personal page's sign-out question signs nobody out;
//  - a sign-on link arriving while signed in asks first, and during an exam
//    is refused with a message;
//  - an exam name, the exam notice and the candidate's name full of markup
//    (<img src>, <a href>, <b>) are shown as the characters they are.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "QtPresenter.h"
#include "ShellApplication.h"
#include "ShellWindow.h"
#include "app/AppDelegate.h"
#include "app/ServerSetupViewController.h"
#include "core/QZUserManager.h"
#include "exam/QZExamAnswerViewController.h"
#include "exam/QZExamDetailViewController.h"
#include "exam/QZExamNotifications.h"
#include "exam/QZExamQuestionViewController.h"
#include "gateway/KELLoginViewController.h"
#include "platform/Events.h"
#include "platform/NotificationCenter.h"
#include "platform/Platform.h"
#include "screens/QZMineViewController.h"
#include "testing/GuiTestSupport.h"
#include "testing/SandboxProcess.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "views/ExamListView.h"
#include "views/LoginView.h"
#include "views/PlainLabel.h"
#include "views/PullListWidget.h"
#include "views/QZExamAnswerView.h"
#include "views/QZExamDetailView.h"

namespace fs = std::filesystem;

namespace quizdeck::qt {
namespace {

using quizdeck::testing::pump;
using quizdeck::testing::saveScreenshot;
using quizdeck::testing::waitUntil;

// ---------------------------------------------------------------- the presenter's rule

struct Reported {
  int calls = 0;
  int index = -100;
};

// One dialog of each kind the application shows, closed without a choice:
// with a cancel button the dismissal is that button; a card whose only
// button is an action stays until it is pressed; any other reports no
// choice. Never the first button.
TEST(PresenterContractTest, EscapeAndTheCloseButtonAreCancelNeverTheFirstButton) {
  QWidget host;
  host.resize(375, 667);
  host.show();
  QtPresenter presenter;
  presenter.setHost(&host);
  constexpr int kStays = -2;
  struct Case {
    const char* name;
    bool sheet;
    std::vector<std::string> buttons;
    int cancelIndex;          // alerts; a sheet's cancel is cancelTitle
    std::string cancelTitle;  // sheets
    int reported;             // kStays: the dialog stays open
  };
  const Case cases[] = {
      {"alert, cancel first", false, {"取消", "提交"}, 0, "", 0},
      {"alert, cancel last", false, {"更新版本", "下次再说"}, 1, "", 1},
      {"alert, one acknowledgement", false, {"确定"}, 0, "", 0},
      {"alert, one action", false, {"更新版本"}, platform::kNoCancelButton, "", kStays},
      {"alert, actions only", false, {"甲", "乙"}, platform::kNoCancelButton, "", platform::kNoChoice},
      {"time-out card's question", true, {"提交答案"}, 0, "取消", 1},
      {"sign-out question", true, {"确定"}, 0, "取消", 1},
      {"sheet, two actions and cancel", true, {"甲", "乙"}, 0, "取消", 2},
      {"sheet, one action", true, {"提交"}, 0, "", kStays},
      {"sheet, actions only", true, {"甲", "乙"}, 0, "", platform::kNoChoice},
  };
  const char* const ways[] = {"Escape", "close button"};
  for (const Case& c : cases) {
    for (const char* way : ways) {
      SCOPED_TRACE(std::string(c.name) + " / " + way);
      Reported reported;
      auto handler = [&reported](int index) {
        ++reported.calls;
        reported.index = index;
      };
      if (c.sheet) {
        presenter.showActionSheet("问题", c.buttons, c.cancelTitle, handler);
      } else {
        presenter.showAlert("问题", "说明", c.buttons, c.cancelIndex, handler);
      }
      ASSERT_EQ(presenter.openDialogs().size(), 1);
      QDialog* dialog = presenter.openDialogs().front();
      if (std::string(way) == "Escape") {
        QTest::keyClick(dialog, Qt::Key_Escape);
      } else {
        dialog->close();
      }
      pump(50);
      if (c.reported == kStays) {
        EXPECT_EQ(reported.calls, 0);
        ASSERT_EQ(presenter.openDialogs().size(), 1) << "the card waits for its button";
        // Its button still works.
        QAbstractButton* only = dialog->findChildren<QAbstractButton*>().value(0);
        ASSERT_TRUE(only);
        only->click();
        pump(50);
        EXPECT_EQ(reported.calls, 1);
        EXPECT_EQ(reported.index, 0);
      } else {
        EXPECT_EQ(reported.calls, 1);
        EXPECT_EQ(reported.index, c.reported);
      }
      EXPECT_TRUE(presenter.openDialogs().isEmpty());
    }
  }
}

// ---------------------------------------------------------------- no servers configured

// Without --server or --config the window says so and how to configure them,
// and nothing is sent: not to the local port the app once used by default,
// where any program could listen for the remembered password.
TEST(UnconfiguredGuiTest, ShowsHowToConfigureAndSendsNothing) {
  httplib::Server listener;
  std::atomic<int> hits{0};
  listener.set_pre_routing_handler([&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    res.set_content("x", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  const bool listening = listener.bind_to_port("127.0.0.1", 8765);
  std::thread thread;
  if (listening) {
    thread = std::thread([&] { listener.listen_after_bind(); });
    while (!listener.is_running()) std::this_thread::yield();
  }
  QTemporaryDir home;
  QString error;
  auto options = ShellOptions::parse({"--home", home.path(), "--no-single-instance"}, &error);
  ASSERT_TRUE(options) << error.toStdString();
  {
    // A remembered user and password, as a second launch has.
    auto shell = std::make_unique<ShellApplication>(std::move(*options));
    ASSERT_TRUE(shell->start());
    platform::preferences().setValue(KELLoginViewController::kUserNameKey, std::string("demo"));
    platform::preferences().setValue(KELLoginViewController::kPasswordKey, std::string("quizdeck"));
    shell->openUrl("quizdeck://login*&*demo*&*quizdeck");
    pump(3000);
    auto* page = dynamic_cast<ServerSetupViewController*>(shell->delegate().window().rootViewController().get());
    ASSERT_NE(page, nullptr) << "the page that says how to configure the servers";
    QString shown;
    for (QLabel* label : shell->window().findChildren<QLabel*>())
      if (label->isVisible()) shown += label->text() + "\n";
    EXPECT_TRUE(shown.contains(QString::fromUtf8("未配置服务器"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("--server")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("--config")) << shown.toStdString();
    EXPECT_TRUE(shell->presenter().openDialogs().isEmpty());
    saveScreenshot(shell->window(), "unconfigured.png");
  }
  if (listening) {
    EXPECT_EQ(hits.load(), 0) << "something was sent to the old default port";
    listener.stop();
    thread.join();
  }
}

// Plain http to another machine only when the configuration says so, and
// then the sign-on screen says it above the form.
TEST(UnconfiguredGuiTest, AllowedPlainHttpIsAnnouncedOnTheSignOnScreen) {
  QTemporaryDir home;
  QTemporaryDir dir;
  const QString file = dir.filePath("quizdeck.conf");
  std::ofstream(file.toStdString()) << R"({"server": "http://quizdeck-test.invalid:9"})";
  QString error;
  auto refused = ShellOptions::parse({"--home", home.path(), "--no-single-instance", "--config", file}, &error);
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->servers.isUsable()) << "plain http elsewhere needs allowInsecureHttp";
  std::ofstream(file.toStdString(), std::ios::trunc)
      << R"({"server": "http://quizdeck-test.invalid:9", "allowInsecureHttp": true})";
  auto options = ShellOptions::parse({"--home", home.path(), "--no-single-instance", "--config", file}, &error);
  ASSERT_TRUE(options) << error.toStdString();
  ShellApplication shell(std::move(*options));
  ASSERT_TRUE(shell.start());
  LoginView* login = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    for (auto* candidate : shell.window().findChildren<LoginView*>())
      if (candidate->isVisible()) login = candidate;
    return login != nullptr;
  }, 10000));
  ASSERT_TRUE(waitUntil([&] { return login->insecureNotice()->isVisible(); }, 5000));
  EXPECT_EQ(login->insecureNotice()->text().toStdString(), KELLoginViewController::kInsecureNotice);
  EXPECT_EQ(login->insecureNotice()->accessibleName().toStdString(), KELLoginViewController::kInsecureNotice);
}

// ---------------------------------------------------------------- the real window

const std::string kHostileName = "<b>安全</b>测验<img src=\"http://127.0.0.1:9/name.png\"><a href=\"http://evil.example/\">点此</a>";
const std::string kHostileNotice =
    "须知<img src=\"http://127.0.0.1:9/notice.png\" width=\"400\"><a href=\"http://evil.example/\">链接</a><b>粗</b>";
const std::string kHostilePerson = "<b>张明</b><img src=\"http://127.0.0.1:9/me.png\">";

// The demo data with markup in exam E1001's name, the exam notice and the
// demo user's name.
std::string hostileData(const QTemporaryDir& dir) {
  const fs::path data = fs::path(dir.path().toStdString()) / "data";
  fs::copy(fs::path(QUIZDECK_SOURCE_DIR) / "sandbox" / "data", data, fs::copy_options::recursive);
  nlohmann::json exams = nlohmann::json::parse(std::ifstream(data / "exams.json"));
  exams["notice"] = kHostileNotice;
  for (auto& exam : exams["exams"])
    if (exam["examid"] == "E1001") exam["examname"] = kHostileName;
  std::ofstream(data / "exams.json", std::ios::trunc) << exams.dump();
  nlohmann::json users = nlohmann::json::parse(std::ifstream(data / "users.json"));
  for (auto& user : users)
    if (user["loginname"] == "demo") user["name"] = kHostilePerson;
  std::ofstream(data / "users.json", std::ios::trunc) << users.dump();
  return data.string();
}

// Every label under `root` showing `text`: there must be one, and each
// shows the characters as they are.
int expectShownAsCharacters(QWidget* root, const std::string& text) {
  int found = 0;
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (!label->text().contains(QString::fromStdString(text))) continue;
    ++found;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
  }
  EXPECT_GT(found, 0) << "no label shows " << text;
  return found;
}

class ConsentGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::SandboxProcess::Options options;
    options.extraArguments = {"--data", hostileData(dataDir_)};
    options.startTimeoutMs = 60000;
    sandbox_ = std::make_unique<testing::SandboxProcess>(options);
    ASSERT_TRUE(sandbox_->running()) << sandbox_->error();
    ShellOptions shellOptions;
    shellOptions.home = fs::path(home_.path().toStdString());
    shellOptions.servers = ServerConfig::allAt(sandbox_->baseUrl());
    shellOptions.singleInstance = false;
    shell_ = std::make_unique<ShellApplication>(shellOptions);
    ASSERT_TRUE(shell_->start());
  }
  void TearDown() override { shell_.reset(); }

  AppDelegate& app() { return shell_->delegate(); }
  std::optional<std::string> run(const std::string& script) {
    auto* screen = dynamic_cast<KELLoginViewController*>(app().window().rootViewController().get());
    if (!screen || !screen->loginWebView()) return std::nullopt;
    return quizdeck::testing::runScript(*screen->loginWebView(), script);
  }
  void signOn() {
    ASSERT_TRUE(waitUntil([&] { return run("document.getElementById('uname') ? 'form' : 'none'") == "form"; }));
    run("document.getElementById('uname').value = 'demo';"
        "document.getElementById('pwd').value = 'quizdeck';"
        "document.getElementById('submit').click(); 'sent'");
    ASSERT_TRUE(waitUntil([&] { return app().mainTabBar() != nullptr; }));
  }
  OAKNavigationController& stack(std::size_t tab) {
    return *std::dynamic_pointer_cast<OAKNavigationController>(app().mainTabBar()->viewControllers()[tab]);
  }
  template <class Screen>
  Screen* top() {
    return dynamic_cast<Screen*>(stack(0).topViewController());
  }
  template <class View>
  View* view() {
    for (View* candidate : shell_->window().findChildren<View*>())
      if (candidate->isVisible()) return candidate;
    return nullptr;
  }
  QDialog* openDialog(int wait = 5000) {
    QDialog* dialog = nullptr;
    waitUntil([&] {
      const auto dialogs = shell_->presenter().openDialogs();
      dialog = dialogs.isEmpty() ? nullptr : dialogs.back();
      return dialog != nullptr;
    }, wait);
    return dialog;
  }
  QString dialogText(QDialog* dialog) {
    QString text;
    for (QLabel* label : dialog->findChildren<QLabel*>()) text += label->text() + "\n";
    return text;
  }
  bool click(const QString& name, int wait = 15000) {
    QAbstractButton* button = nullptr;
    const bool found = waitUntil([&] {
      button = nullptr;
      for (auto* candidate : shell_->window().findChildren<QAbstractButton*>())
        if (candidate->isVisible() && candidate->isEnabled() &&
            (candidate->accessibleName().trimmed() == name || candidate->text().trimmed() == name))
          button = candidate;
      return button != nullptr;
    }, wait);
    if (found) QTest::mouseClick(button, Qt::LeftButton);
    return found;
  }
  bool clickInDialog(QDialog* dialog, const QString& title) {
    for (auto* button : dialog->findChildren<QAbstractButton*>()) {
      if (button->text() == title) {
        button->click();
        return true;
      }
    }
    return false;
  }
  // The submissions of answers the sandbox has received.
  int submissions() { return sandbox_->gatewayCallCount("answerhandler.upanswer"); }
  QString overlayText() {
    auto* overlay = shell_->presenter().overlay();
    return overlay && overlay->isVisible() ? overlay->text() : QString();
  }
  void expectStillSignedIn() {
    EXPECT_NE(app().mainTabBar(), nullptr);
    EXPECT_EQ(QZUserManager::sharedInstence().userId(), "u1001");
  }

  QTemporaryDir dataDir_;
  QTemporaryDir home_;
  std::unique_ptr<testing::SandboxProcess> sandbox_;
  std::unique_ptr<ShellApplication> shell_;
};

TEST_F(ConsentGuiTest, EscapeSubmitsNothingLinksTakeNothingOverMarkupShowsAsText) {
  signOn();
  ASSERT_FALSE(HasFatalFailure());

  // A link while signed in: asked, naming both accounts; Escape keeps
  // everything as it was.
  shell_->openUrl("quizdeck://login*&*lisi*&*kaoshi2024");
  QDialog* ask = openDialog();
  ASSERT_TRUE(ask) << "the link is asked about";
  const QString asked = dialogText(ask);
  EXPECT_TRUE(asked.contains("demo")) << asked.toStdString();
  EXPECT_TRUE(asked.contains("lisi")) << asked.toStdString();
  EXPECT_FALSE(asked.contains("kaoshi2024"));
  pump(200);
  saveScreenshot(*ask, "handoff-question.png");
  QTest::keyClick(ask, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return shell_->presenter().openDialogs().isEmpty(); }, 5000));
  pump(300);
  expectStillSignedIn();

  // The exam list draws the name as it is; the entry screen shows the name
  // and the notice as characters.
  ExamListView* exams = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    exams = view<ExamListView>();
    return exams && exams->list()->rows().size() == 10;
  }));
  int row = -1;
  const auto& rows = exams->list()->rows();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].name == kHostileName) row = static_cast<int>(i);
  ASSERT_GE(row, 0) << "the exam's name arrives as it is";
  QListView* list = exams->list()->listView();
  list->setFocus();
  list->setCurrentIndex(list->model()->index(row, 0));
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(list, &enter);
  ASSERT_TRUE(waitUntil([&] { return top<QZExamDetailViewController>() != nullptr && view<QZExamDetailView>(); }));
  ASSERT_TRUE(waitUntil([&] { return !top<QZExamDetailViewController>()->noticeText().empty(); }));
  expectShownAsCharacters(view<QZExamDetailView>(), kHostileNotice);
  expectShownAsCharacters(view<QZExamDetailView>(), kHostileName);
  pump(200);
  saveScreenshot(shell_->window(), "hostile-entry.png");

  // Download and start.
  ASSERT_TRUE(click(QString::fromUtf8("我已阅读并同意进入考试")));
  ASSERT_TRUE(click(QString::fromUtf8("开始下载试卷")));
  ASSERT_TRUE(waitUntil([&] {
    auto* entry = top<QZExamDetailViewController>();
    return entry && entry->startButton().state() == QZExamDetailViewController::start;
  }));
  // The entry screen with its paper: a link is refused, nothing changes.
  shell_->openUrl("quizdeck://login*&*lisi*&*kaoshi2024");
  EXPECT_TRUE(waitUntil([&] { return overlayText() == QString::fromUtf8(AppDelegate::kHandOffDuringExam); }, 5000));
  EXPECT_TRUE(shell_->presenter().openDialogs().isEmpty());
  expectStillSignedIn();
  ASSERT_TRUE(click(QString::fromUtf8("我要考试")));
  ASSERT_TRUE(waitUntil([&] { return top<QZExamQuestionViewController>() != nullptr; })) << "the pager opens";
  pump(500);

  // On the question pages: refused as well.
  shell_->openUrl("quizdeck://login*&*lisi*&*kaoshi2024");
  EXPECT_TRUE(waitUntil([&] { return overlayText() == QString::fromUtf8(AppDelegate::kHandOffDuringExam); }, 5000));
  EXPECT_TRUE(shell_->presenter().openDialogs().isEmpty());
  expectStillSignedIn();
  EXPECT_NE(top<QZExamQuestionViewController>(), nullptr);

  // The time runs out: the time-out card.
  events::post(platform::notificationCenter(), events::ExamTimedOut{"E1001"});
  ASSERT_TRUE(waitUntil([&] {
    auto* card = top<QZExamAnswerViewController>();
    return card && card->isTimeOut() && view<QZExamAnswerView>();
  })) << "the time-out card";
  expectShownAsCharacters(view<QZExamAnswerView>(), kHostileName);

  // "交卷", then Escape on its question: nothing reaches the sandbox.
  const int before = submissions();
  ASSERT_GE(before, 0);
  ASSERT_TRUE(click(QString::fromUtf8("交卷")));
  QDialog* question = openDialog();
  ASSERT_TRUE(question);
  pump(200);
  saveScreenshot(*question, "timeout-question.png");
  QTest::keyClick(question, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return shell_->presenter().openDialogs().isEmpty(); }, 5000));
  pump(1500);
  EXPECT_EQ(submissions(), before) << "Escape submitted the answers";
  ASSERT_NE(top<QZExamAnswerViewController>(), nullptr);
  EXPECT_FALSE(top<QZExamAnswerViewController>()->isShowResultView());
  // The close button of the question does the same.
  ASSERT_TRUE(click(QString::fromUtf8("交卷")));
  question = openDialog();
  ASSERT_TRUE(question);
  question->close();
  pump(1500);
  EXPECT_EQ(submissions(), before);
  EXPECT_FALSE(top<QZExamAnswerViewController>()->isShowResultView());

  // The answer card (no result yet) still refuses a link.
  shell_->openUrl("quizdeck://login*&*lisi*&*kaoshi2024");
  EXPECT_TRUE(waitUntil([&] { return overlayText() == QString::fromUtf8(AppDelegate::kHandOffDuringExam); }, 5000));
  expectStillSignedIn();

  // "提交答案" itself submits once, and the result page shows the candidate's
  // name as characters.
  ASSERT_TRUE(click(QString::fromUtf8("交卷")));
  question = openDialog();
  ASSERT_TRUE(question);
  ASSERT_TRUE(clickInDialog(question, QString::fromUtf8("提交答案")));
  ASSERT_TRUE(waitUntil([&] {
    auto* card = top<QZExamAnswerViewController>();
    auto* cardView = view<QZExamAnswerView>();
    return card && card->isShowResultView() && cardView && cardView->resultPage() && cardView->resultPage()->isVisible();
  }, 20000));
  EXPECT_EQ(submissions(), before + 1);
  expectShownAsCharacters(view<QZExamAnswerView>()->resultPage(), kHostilePerson);

  // The personal page's sign-out question: Escape signs nobody out.
  app().mainTabBar()->setSelectedIndex(2);
  auto mine = std::dynamic_pointer_cast<QZMineViewController>(stack(2).viewControllers()[0]);
  ASSERT_TRUE(mine);
  mine->didSelectRow(2, 0);
  QDialog* signOut = openDialog();
  ASSERT_TRUE(signOut);
  EXPECT_TRUE(dialogText(signOut).contains(QString::fromUtf8(QZMineViewController::kLogoutQuestion)));
  QTest::keyClick(signOut, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return shell_->presenter().openDialogs().isEmpty(); }, 5000));
  pump(300);
  expectStillSignedIn();
}

}  // namespace
}  // namespace quizdeck::qt

int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
