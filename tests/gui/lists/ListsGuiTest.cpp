// The two lists a candidate lives in, in the real window against a sandbox:
// the exam list shows every demo exam with its label and colours, tapping
// exams that cannot be taken says why, a resubmission the server already
// holds lands on the first tab at its root, and the results list loads its
// three pages by scrolling. Screenshots go to the build directory (and to
// $QUIZDECK_SCREENSHOTS when set, which is how docs/screenshots is refreshed).

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTest>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "ShellApplication.h"
#include "QtPresenter.h"
#include "ShellWindow.h"
#include "app/AppDelegate.h"
#include "core/QZUserManager.h"
#include "gateway/KELLoginViewController.h"
#include "platform/Platform.h"
#include "screens/QZExamViewController.h"
#include "screens/QZResultViewController.h"
#include "testing/GuiTestSupport.h"
#include "testing/SandboxProcess.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "views/ExamListView.h"
#include "views/PullListWidget.h"
#include "views/ResultListView.h"

namespace quizdeck::qt {
namespace {

constexpr const char* kDevice = "GUI-DEVICE-0001";

using quizdeck::testing::pump;
using quizdeck::testing::saveScreenshot;
using quizdeck::testing::waitUntil;

// A sandbox whose demo state has one more twist: exam E1003 of the demo user
// was begun on this test's device and its answers already reached the
// server, though the list still shows them as not submitted.
std::unique_ptr<testing::SandboxProcess> startSandbox(const QTemporaryDir& dir) {
  const std::string state = dir.filePath("sandbox-state.json").toStdString();
  testing::SandboxProcess::Options options;
  options.startTimeoutMs = 60000;  // a busy machine starts it slowly
  {
    testing::SandboxProcess fresh(options);
    if (!fresh.running()) return nullptr;
    fresh.stop();
    std::filesystem::copy_file(fresh.statePath(), state, std::filesystem::copy_options::overwrite_existing);
  }
  nlohmann::json data = nlohmann::json::parse(std::ifstream(state));
  auto& record = data["exams"]["u1001"]["E1003"];
  record["status"] = 2;
  record["deviceid"] = kDevice;
  record["awaitingSubmission"] = false;
  record["submissions"] = 1;
  std::ofstream(state, std::ios::trunc) << data.dump();
  options.statePath = state;
  return std::make_unique<testing::SandboxProcess>(options);
}

class ListsGuiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_ = startSandbox(dir_);
    ASSERT_TRUE(sandbox_ && sandbox_->running()) << (sandbox_ ? sandbox_->error() : "no state file");
    ShellOptions options;
    options.home = std::filesystem::path(home_.path().toStdString());
    options.servers = ServerConfig::allAt(sandbox_->baseUrl());
    options.singleInstance = false;
    shell_ = std::make_unique<ShellApplication>(options);
    ASSERT_TRUE(shell_->start());
    QZUserManager::sharedInstence().setUDID(kDevice);
  }
  void TearDown() override { shell_.reset(); }

  std::optional<std::string> run(const std::string& script) {
    auto* screen = dynamic_cast<KELLoginViewController*>(shell_->delegate().window().rootViewController().get());
    if (!screen || !screen->loginWebView()) return std::nullopt;
    return quizdeck::testing::runScript(*screen->loginWebView(), script);
  }
  void signOn() {
    ASSERT_TRUE(waitUntil([&] { return run("document.getElementById('uname') ? 'form' : 'none'") == "form"; }));
    run("document.getElementById('uname').value = 'demo';"
        "document.getElementById('pwd').value = 'quizdeck';"
        "document.getElementById('submit').click(); 'sent'");
    ASSERT_TRUE(waitUntil([&] { return shell_->delegate().mainTabBar() != nullptr; }));
  }
  OAKTabBarController& tabs() { return *shell_->delegate().mainTabBar(); }
  OAKNavigationController& examStack() {
    return *std::dynamic_pointer_cast<OAKNavigationController>(tabs().viewControllers()[0]);
  }
  template <class View>
  View* view() {
    for (View* candidate : shell_->window().findChildren<View*>())
      if (candidate->isVisible()) return candidate;
    return nullptr;
  }
  // Taps row `row` of the shown list the way a keyboard user does.
  void tapRow(PullListWidget& list, int row) {
    QListView* rows = list.listView();
    rows->setFocus();
    rows->setCurrentIndex(rows->model()->index(row, 0));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(rows, &press);
  }
  // How many exam-list calls the sandbox has seen.
  int listRequests() { return sandbox_->gatewayCallCount("getmyexamlistnew"); }
  // How many submissions of answers the sandbox has seen.
  int submissions() { return sandbox_->gatewayCallCount("answerhandler.upanswer"); }
  QString overlayText() {
    auto* overlay = shell_->presenter().overlay();
    return overlay && overlay->isVisible() ? overlay->text() : QString();
  }

  QTemporaryDir dir_;
  QTemporaryDir home_;
  std::unique_ptr<testing::SandboxProcess> sandbox_;
  std::unique_ptr<ShellApplication> shell_;
};

TEST_F(ListsGuiTest, ExamListStatesAndResubmissionThenResultsPageByScrolling) {
  signOn();
  ASSERT_FALSE(HasFatalFailure());
  ExamListView* exams = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    exams = view<ExamListView>();
    return exams && exams->list()->rows().size() == 10;
  })) << "the list shows the ten demo exams";

  // Every exam with its label and colours (text, marker).
  const QColor orange(245, 124, 0), red(255, 45, 81), grey(170, 170, 170);
  const struct {
    const char* name;
    const char* label;
    QColor text;
  } expected[] = {
      {"安全生产知识测验", "考试中", orange},          {"信息安全基础练习", "考试中", orange},
      {"消防安全专项考试", "未交卷", red},            {"季度合规考试", "即将开始", grey},
      {"特种作业资格复审", "审批中", grey},           {"班组长任职考试", "审批拒绝", grey},
      {"上半年业务知识考试", "考试结束", grey},       {"新员工入职考试", "未参考", grey},
      {"综合业务能力考试（电脑端）", "考试中", orange}, {"综合业务能力练习", "考试中", orange},
  };
  std::map<std::string, int> rowOf;
  const auto& rows = exams->list()->rows();
  for (std::size_t i = 0; i < rows.size(); ++i) rowOf[rows[i].name] = static_cast<int>(i);
  QAbstractItemModel* model = exams->list()->listView()->model();
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(rowOf.count(e.name), 1u);
    const auto& row = rows[static_cast<std::size_t>(rowOf[e.name])];
    EXPECT_EQ(row.state, e.label);
    const QColor text = QColor::fromRgbF(row.stateColor.r, row.stateColor.g, row.stateColor.b);
    EXPECT_EQ(text.rgb(), e.text.rgb());
    // Read as one item: name, time, state.
    const QString spoken = model->index(rowOf[e.name], 0).data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(spoken.startsWith(QString::fromUtf8(e.name) + QString::fromUtf8("，"))) << spoken.toStdString();
    EXPECT_TRUE(spoken.endsWith(QString::fromUtf8("，") + QString::fromUtf8(e.label))) << spoken.toStdString();
  }
  pump(300);
  saveScreenshot(shell_->window(), "exam-list.png");

  // Pulling the list down with the mouse reloads it.
  const int before = listRequests();
  QWidget* viewport = exams->list()->listView()->viewport();
  auto mouse = [&](QEvent::Type type, int y, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(100, y), viewport->mapToGlobal(QPointF(100, y)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
  };
  mouse(QEvent::MouseButtonPress, 20, Qt::LeftButton);
  for (int y = 30; y <= 140; y += 10) mouse(QEvent::MouseMove, y, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, 140, Qt::NoButton);
  EXPECT_TRUE(waitUntil([&] { return listRequests() > before; }, 10000)) << "a pull reloads";
  EXPECT_TRUE(waitUntil([&] { return exams->list()->rows().size() == 10; }, 10000));
  EXPECT_EQ(examStack().viewControllers().size(), 1u) << "a pull taps no row";

  // Exams that cannot be taken say why.
  const struct {
    const char* name;
    const char* message;
  } refusals[] = {
      {"季度合规考试", "考试还未开始，请耐心等待"},
      {"上半年业务知识考试", "考试已完成"},
      {"新员工入职考试", "考试已结束"},
  };
  for (const auto& r : refusals) {
    tapRow(*exams->list(), rowOf[r.name]);
    EXPECT_TRUE(waitUntil([&] { return overlayText() == QString::fromUtf8(r.message); }, 5000)) << r.name;
    if (std::string(r.name) == "季度合规考试") saveScreenshot(shell_->window(), "exam-list-not-started.png");
    EXPECT_EQ(examStack().viewControllers().size(), 1u);
  }

  // Answers the server already holds: the resubmission sheet. Escape on it
  // resubmits nothing; "提交" does, and the duplicate lands on the first tab
  // at its root with the list reloaded.
  QDialog* sheet = nullptr;
  auto openSheet = [&] {
    tapRow(*exams->list(), rowOf["消防安全专项考试"]);
    return waitUntil([&] {
      const auto dialogs = shell_->presenter().openDialogs();
      sheet = dialogs.isEmpty() ? nullptr : dialogs.back();
      return sheet != nullptr;
    }, 5000);
  };
  const int submittedBefore = submissions();
  ASSERT_GE(submittedBefore, 0) << "the sandbox's log is readable";
  ASSERT_TRUE(openSheet());
  QTest::keyClick(sheet, Qt::Key_Escape);
  ASSERT_TRUE(waitUntil([&] { return shell_->presenter().openDialogs().isEmpty(); }, 5000));
  pump(1000);
  EXPECT_EQ(submissions(), submittedBefore) << "Escape resubmitted the answers";
  EXPECT_NE(overlayText(), QString::fromUtf8("提交中..."));
  ASSERT_TRUE(openSheet());
  pump(200);
  saveScreenshot(*sheet, "exam-list-resubmit-sheet.png");
  QAbstractButton* submit = nullptr;
  for (auto* button : sheet->findChildren<QAbstractButton*>())
    if (button->text() == QString::fromUtf8("提交")) submit = button;
  ASSERT_TRUE(submit);
  submit->click();
  EXPECT_TRUE(waitUntil([&] { return overlayText() == QString::fromUtf8("重复提交"); }, 15000));
  EXPECT_EQ(tabs().selectedIndex(), 0u);
  EXPECT_EQ(examStack().viewControllers().size(), 1u);

  // The results list: ten, ten, then the last four by scrolling past the end.
  tabs().setSelectedIndex(1);
  ResultListView* results = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    results = view<ResultListView>();
    return results && results->list()->rows().size() == 10;
  })) << "the first page";
  EXPECT_TRUE(waitUntil([&] { return overlayText().isEmpty(); }, 10000)) << "the notice goes by itself";
  pump(300);
  saveScreenshot(shell_->window(), "results-list.png");
  QListView* list = results->list()->listView();
  for (std::size_t expectedRows : {20u, 24u}) {
    ASSERT_TRUE(waitUntil([&] {
      list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
      QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(0, -120),
                        QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(list->viewport(), &wheel);
      pump(100);
      return results->list()->rows().size() == expectedRows;
    }, 15000)) << "scrolled to " << expectedRows;
  }
  auto result = std::dynamic_pointer_cast<QZResultViewController>(
      std::dynamic_pointer_cast<OAKNavigationController>(tabs().viewControllers()[1])->viewControllers()[0]);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->resultTable().loadMoreControl()->isReachedEnd);
  EXPECT_TRUE(result->resultTable().hintHidden());
  EXPECT_TRUE(results->list()->endLabel()->isVisible()) << "the end of the list is shown";
  pump(300);
  saveScreenshot(shell_->window(), "results-list-end.png");
}

}  // namespace
}  // namespace quizdeck::qt

int main(int argc, char** argv) { return quizdeck::testing::runGuiTests(argc, argv); }
