// A sandbox exam taken through the real window (offscreen), as a candidate
// would: sign on, open the exam's entry screen, download the paper with the
// progress shown, agree and start, answer radio, checkbox and text questions
// inside the real pages, page by dragging and by the step buttons. The first
// process is then killed (SIGKILL) while a typed answer is on screen and was
// only saved by the minute's save. A second process starts on the same data,
// resumes the exam with every answer restored into its page, opens the
// answer card, submits and shows the result page. The sandbox must have
// received exactly the answers given.
//
// The two runs of the window are child processes of this test (the same
// program, told by QUIZDECK_EXAM_PHASE which part to play), so the kill is a
// real one. Screenshots of each screen go to the build directory (and to
// $QUIZDECK_SCREENSHOTS when set).

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QWebEngineView>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "QtWebView.h"
#include "ShellApplication.h"
#include "ShellWindow.h"
#include "app/AppDelegate.h"
#include "core/QZExam.h"
#include "core/QZHTTPEngine.h"
#include "core/QZQuestion.h"
#include "exam/QZExamAnswerViewController.h"
#include "exam/QZExamDetailViewController.h"
#include "exam/QZExamQuestionViewController.h"
#include "exam/QZQuestionCell.h"
#include "gateway/KELLoginViewController.h"
#include "platform/Platform.h"
#include "store/QZDatabase.h"
#include "testing/GuiTestSupport.h"
#include "testing/SandboxProcess.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "views/PageStrip.h"
#include "views/QZExamAnswerView.h"
#include "views/QZExamQuestionView.h"

namespace quizdeck::qt {
namespace {

using nlohmann::json;

constexpr const char* kExamId = "E1001";  // P2001: radio, radio, checkbox, checkbox, text
// A typed answer holding what broke the restore script before: quotes, a
// backslash and a line break.
const std::string kTypedText = "他说\"先关电源\"，再按 C:\\急停\n第二行 it's done";

using quizdeck::testing::pump;
using quizdeck::testing::saveScreenshot;
using quizdeck::testing::waitUntil;

// The visible control a screen reader would find by its name.
template <class T = QWidget>
T* findNamed(QWidget* root, const QString& name) {
  for (T* widget : root->findChildren<T*>()) {
    if (!widget->isVisible()) continue;
    if (widget->accessibleName().trimmed() == name) return widget;
    if (auto* button = qobject_cast<QAbstractButton*>(widget); button && button->text().trimmed() == name) return widget;
  }
  return nullptr;
}

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// ---------------------------------------------------------------- one run of the window

class Window {
 public:
  Window() {
    ShellOptions options;
    options.home = std::filesystem::path(env("QUIZDECK_EXAM_HOME"));
    options.servers = ServerConfig::allAt(env("QUIZDECK_EXAM_SERVER"));
    options.singleInstance = false;
    shell_ = std::make_unique<ShellApplication>(options);
    started_ = shell_->start();
  }
  ~Window() { shell_.reset(); }
  bool started() const { return started_; }
  ShellWindow& window() { return shell_->window(); }
  AppDelegate& app() { return shell_->delegate(); }

  KELLoginViewController* loginScreen() {
    return dynamic_cast<KELLoginViewController*>(app().window().rootViewController().get());
  }
  std::optional<std::string> run(platform::WebView& web, const std::string& script) {
    return quizdeck::testing::runScript(web, script);
  }
  // Signs on by typing into the sandbox's form, or waits for the automatic
  // sign-on of a later launch.
  bool signOn() {
    if (waitUntil([&] { return app().mainTabBar() != nullptr; }, 4000)) return true;
    auto* login = loginScreen();
    if (!login || !login->loginWebView()) return false;
    if (!waitUntil([&] { return run(*login->loginWebView(), "document.getElementById('uname') ? 'form' : ''") == "form"; }))
      return false;
    run(*login->loginWebView(),
        "document.getElementById('uname').value = 'demo';"
        "document.getElementById('pwd').value = 'quizdeck';"
        "document.getElementById('submit').click(); 'sent'");
    return waitUntil([&] { return app().mainTabBar() != nullptr; });
  }
  OAKNavigationController& examTab() {
    auto* tabs = app().mainTabBar();
    tabs->setSelectedIndex(0);
    return *std::dynamic_pointer_cast<OAKNavigationController>(tabs->viewControllers()[0]);
  }
  template <class Screen>
  Screen* top() {
    return dynamic_cast<Screen*>(examTab().topViewController());
  }
  std::optional<QZExam> fetchExam() {
    std::optional<QZExam> found;
    bool done = false;
    QZHTTPEngine::sharedInstence().getExamListAtPage(
        1,
        [&](const std::vector<QZExam>& exams) {
          for (const auto& exam : exams)
            if (exam.examid == kExamId) found = exam;
          done = true;
        },
        [&](const KELRequestError&) { done = true; });
    waitUntil([&] { return done; });
    return found;
  }
  bool click(const QString& name, int wait = 10000) {
    QAbstractButton* button = nullptr;
    if (!waitUntil([&] { return (button = findNamed<QAbstractButton>(&window(), name)) && button->isEnabled(); }, wait))
      return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
  }

 private:
  std::unique_ptr<ShellApplication> shell_;
  bool started_ = false;
};

// The page on screen in the pager and script run in it.
struct Pager {
  Window& w;
  QZExamQuestionViewController& model() { return *w.top<QZExamQuestionViewController>(); }
  QZExamQuestionView* view() { return w.window().findChild<QZExamQuestionView*>(); }
  std::shared_ptr<QZQuestionCell> cell() { return model().cellForPage(model().questionIndex()); }
  bool loaded() {
    auto c = cell();
    return c && c->isLoaded() && view() && !view()->strip().isAnimating();
  }
  std::optional<std::string> run(const std::string& script) {
    if (!waitUntil([&] { return loaded(); })) return std::nullopt;
    return w.run(cell()->questionWeb(), script);
  }
  // Clicks the page's option with the letter, as a tap on its label does.
  void choose(const std::string& letter) {
    run("(function(){var i=document.querySelector('input[value=\"" + letter +
        "\"]');i.parentNode.click();return i.checked?'on':'off';})()");
  }
  // Types into the page's text box with the keyboard.
  void type(const std::string& text) {
    run("document.querySelector('textarea').focus(); 'focused'");
    auto* web = dynamic_cast<QtWebView*>(cell()->webView().get());
    QWidget* target = web->widget()->focusProxy() ? web->widget()->focusProxy() : web->widget();
    // Key by key, as a keyboard (or an input method, for the Chinese
    // characters) delivers text.
    for (const QChar ch : QString::fromStdString(text)) {
      const bool enter = ch == '\n';
      const int key = enter ? int(Qt::Key_Return) : (ch.unicode() < 128 ? int(ch.toUpper().unicode()) : int(Qt::Key_unknown));
      const QString typed = enter ? QString("\r") : QString(ch);
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
      QCoreApplication::sendEvent(target, &press);
      QCoreApplication::sendEvent(target, &release);
    }
    pump(200);
  }
  std::string value() { return run("getValue()").value_or(""); }
  // Drags the page on screen to the left by most of its width. The page
  // moves under the pointer as the strip follows it, so each point is given
  // in the strip's coordinates and mapped into the page when it is sent.
  void dragToNext() {
    auto* web = dynamic_cast<QtWebView*>(cell()->webView().get());
    QWidget* target = web->widget()->focusProxy() ? web->widget()->focusProxy() : web->widget();
    PageStrip& strip = view()->strip();
    const int y = strip.height() / 2;
    auto at = [&](int x) { return target->mapFrom(&strip, QPoint(x, y)); };
    const int from = strip.width() * 3 / 4;
    const int to = strip.width() / 8;
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at(from));
    for (int x = from - 20; x > to; x -= 20) QTest::mouseMove(target, at(x), 8);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at(to), 8);
  }
};

std::string stateFile(const char* name) { return env("QUIZDECK_EXAM_HOME") + "/" + name; }

// ---------------------------------------------------------------- first run: answer, then be killed

TEST(ExamPhase, Answer) {
  if (env("QUIZDECK_EXAM_PHASE") != "answer") GTEST_SKIP() << "played by the child process";
  Window w;
  ASSERT_TRUE(w.started());
  w.window().activateWindow();
  ASSERT_TRUE(w.signOn());
  auto exam = w.fetchExam();
  ASSERT_TRUE(exam) << "the sandbox lists " << kExamId;

  // The entry screen, as the list opens it.
  auto detail = std::make_shared<QZExamDetailViewController>();
  detail->setExam(*exam);
  w.examTab().pushViewController(detail, true);
  ASSERT_TRUE(waitUntil([&] { return findNamed(&w.window(), QString::fromUtf8("开始下载试卷")); }))
      << "the platform query leaves the button at the download";
  pump(200);
  saveScreenshot(w.window(), "exam-entry.png");

  ASSERT_TRUE(w.click(QString::fromUtf8("我已阅读并同意进入考试")));
  // The package arrives after a moment, so the download can be seen.
  {
    httplib::Client http(env("QUIZDECK_EXAM_SERVER"));
    http.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, env("QUIZDECK_EXAM_SERVER_TOKEN")}});
    auto reply = http.Post("/__sandbox/faults", R"({"pathPrefix":"/papers/","delayMs":1500})", "application/json");
    ASSERT_TRUE(reply && reply->status == 200);
  }
  std::vector<double> fractions;  // the bar while downloading
  const auto follow = detail->startButton().changed.connect([&] {
    if (detail->startButton().state() == QZExamDetailViewController::downloading)
      fractions.push_back(detail->startButton().progress());
  });
  ASSERT_TRUE(w.click(QString::fromUtf8("开始下载试卷")));
  ASSERT_TRUE(waitUntil([&] { return findNamed(&w.window(), QString::fromUtf8("正在下载试卷")) != nullptr; }))
      << "the button says the download is running";
  saveScreenshot(w.window(), "exam-download.png");
  ASSERT_TRUE(waitUntil([&] { return findNamed(&w.window(), QString::fromUtf8("我要考试")) != nullptr; }));
  detail->startButton().changed.disconnect(follow);
  ASSERT_FALSE(fractions.empty());
  EXPECT_GT(fractions.back(), 0.0) << "the bar filled as the package arrived";
  ASSERT_TRUE(w.click(QString::fromUtf8("我要考试")));
  ASSERT_TRUE(waitUntil([&] { return w.top<QZExamQuestionViewController>() != nullptr; })) << "the pager opens";

  Pager pager{w};
  ASSERT_TRUE(waitUntil([&] { return pager.loaded(); }));

  std::map<int, std::string> given;  // page -> getValue() text
  pager.choose("B");                  // radio
  given[0] = pager.value();
  pump(200);
  saveScreenshot(w.window(), "exam-pager.png");
  ASSERT_TRUE(w.click(QString::fromUtf8("下一题")));
  ASSERT_TRUE(waitUntil([&] { return pager.model().questionIndex() == 1 && pager.loaded(); }));
  pager.choose("A");
  pager.choose("C");  // a radio keeps the last choice
  given[1] = pager.value();
  pager.dragToNext();  // paging by dragging the page
  ASSERT_TRUE(waitUntil([&] { return pager.model().questionIndex() == 2 && pager.loaded(); }))
      << "a drag across the page moves to the next one";
  pager.choose("A");  // checkbox: two choices
  pager.choose("D");
  given[2] = pager.value();
  ASSERT_TRUE(w.click(QString::fromUtf8("下一题")));
  ASSERT_TRUE(waitUntil([&] { return pager.model().questionIndex() == 3 && pager.loaded(); }));
  // Question 4 stays unanswered.
  ASSERT_TRUE(w.click(QString::fromUtf8("下一题")));
  ASSERT_TRUE(waitUntil([&] { return pager.model().questionIndex() == 4 && pager.loaded(); }));
  pager.type(kTypedText);
  given[4] = pager.value();
  ASSERT_EQ(pager.run("document.querySelector('textarea').value"), kTypedText) << "typing reached the page";
  pump(200);
  saveScreenshot(w.window(), "exam-text-question.png");

  // Stay on the typed page: only the minute's save can keep it.
  const auto testid = pager.model().questions()[4]->testid.value_or("");
  ASSERT_TRUE(waitUntil(
      [&] {
        for (const auto& q : QZDatabase::sharedInstence().getQuestionsForExam(kExamId))
          if (q.testid == testid && q.answer == given[4]) return true;
        return false;
      },
      75000))
      << "the page on screen is saved within a minute";

  json out = json::object();
  for (const auto& [page, text] : given) out[pager.model().questions()[page]->testid.value_or("")] = text;
  std::ofstream(stateFile("given.json.tmp")) << out.dump();
  std::filesystem::rename(stateFile("given.json.tmp"), stateFile("given.json"));
  // The parent kills this process now.
  pump(60000);
  FAIL() << "not killed";
}

// ---------------------------------------------------------------- second run: resume and submit

TEST(ExamPhase, Resume) {
  if (env("QUIZDECK_EXAM_PHASE") != "resume") GTEST_SKIP() << "played by the child process";
  json given;
  std::ifstream(stateFile("given.json")) >> given;
  Window w;
  ASSERT_TRUE(w.started());
  w.window().activateWindow();
  ASSERT_TRUE(w.signOn()) << "the second launch signs on by itself";
  auto exam = w.fetchExam();
  ASSERT_TRUE(exam);

  auto pagerScreen = std::make_shared<QZExamQuestionViewController>();
  pagerScreen->setExam(*exam);
  w.examTab().pushViewController(pagerScreen, true);
  Pager pager{w};
  ASSERT_TRUE(waitUntil([&] { return pager.loaded(); }));
  const auto& questions = pager.model().questions();
  ASSERT_EQ(questions.size(), 5u);
  for (std::size_t i = 0; i < questions.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    if (i > 0) {
      ASSERT_TRUE(w.click(QString::fromUtf8("下一题")));
      ASSERT_TRUE(waitUntil([&] { return pager.model().questionIndex() == static_cast<std::int64_t>(i) && pager.loaded(); }));
    }
    const std::string testid = questions[i]->testid.value_or("");
    const std::string expected = given.contains(testid) ? given[testid].get<std::string>() : "{}";
    EXPECT_EQ(pager.value(), expected) << "the stored answer is back in its page";
  }
  pump(200);
  saveScreenshot(w.window(), "exam-resumed.png");

  QAbstractButton* cardButton = nullptr;
  for (auto* b : w.window().findChildren<QAbstractButton*>("rightBarButton"))
    if (b->isVisible()) cardButton = b;
  ASSERT_TRUE(cardButton) << "the answer-card button";
  QTest::mouseClick(cardButton, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return w.top<QZExamAnswerViewController>() != nullptr; }));
  auto* card = w.window().findChild<QZExamAnswerView*>();
  ASSERT_TRUE(waitUntil([&] { return card = w.window().findChild<QZExamAnswerView*>(); }));
  ASSERT_EQ(card->squares().size(), 5u);
  EXPECT_EQ(card->squares()[3]->accessibleName(), QString::fromUtf8("第4题，未答"));
  EXPECT_EQ(card->squares()[4]->accessibleName(), QString::fromUtf8("第5题，已答"));
  pump(200);
  saveScreenshot(w.window(), "exam-answer-card.png");

  ASSERT_TRUE(w.click(QString::fromUtf8("交卷")));
  ASSERT_TRUE(w.click(QString::fromUtf8("提交答案")));
  ASSERT_TRUE(waitUntil([&] { return card->resultPage() && card->resultPage()->isVisible(); }))
      << "the answers are accepted and the result page shown";
  pump(300);
  saveScreenshot(w.window(), "exam-result.png");
}

// ---------------------------------------------------------------- the parent

class ExamGuiTest : public ::testing::Test {
 protected:
  // Runs this program as the child playing `phase`; returns its pid.
  pid_t spawn(const std::string& phase) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("QUIZDECK_EXAM_PHASE", phase.c_str(), 1);
      setenv("QUIZDECK_EXAM_HOME", home_.c_str(), 1);
      setenv("QUIZDECK_EXAM_SERVER", sandbox_.baseUrl().c_str(), 1);
      setenv("QUIZDECK_EXAM_SERVER_TOKEN", sandbox_.hookToken().c_str(), 1);
      const std::string filter = "--gtest_filter=ExamPhase.*";
      execl("/proc/self/exe", "gui_exam", filter.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }
  testing::SandboxProcess sandbox_;
  std::string home_ = [] {
    char pattern[] = "/tmp/quizdeck-exam-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  ~ExamGuiTest() override { std::filesystem::remove_all(home_); }
};

TEST_F(ExamGuiTest, TakesAnExamSurvivesAKillAndSubmitsExactlyTheAnswersGiven) {
  ASSERT_TRUE(sandbox_.running()) << sandbox_.error();

  const pid_t first = spawn("answer");
  const auto given = home_ + "/given.json";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  int status = 0;
  bool exited = false;
  while (!std::filesystem::exists(given) && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(first, &status, WNOHANG) == first) {
      exited = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (!exited) {
    kill(first, SIGKILL);  // mid-exam, as a crash or a power cut would
    waitpid(first, &status, 0);
  }
  ASSERT_TRUE(std::filesystem::exists(given)) << "the first run answered the questions";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

  const pid_t second = spawn("resume");
  waitpid(second, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second run resumed and submitted";

  // The sandbox received the answers given, question by question.
  json expected;
  std::ifstream(given) >> expected;
  httplib::Client http(sandbox_.host(), sandbox_.port());
  http.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox_.hookToken()}});
  auto reply = http.Get("/__sandbox/log?path=/external-gateway/");
  ASSERT_TRUE(reply && reply->status == 200);
  std::vector<json> submissions;
  for (const auto& entry : json::parse(reply->body)) {
    if (entry["path"].get<std::string>().find("answerhandler.upanswer") != std::string::npos)
      submissions.push_back(json::parse(entry["body"].get<std::string>()));
  }
  ASSERT_EQ(submissions.size(), 1u) << "one submission";
  const json& answers = submissions[0][5];
  ASSERT_EQ(answers.size(), 5u);
  for (const auto& form : answers) {
    const std::string testid = form["testid"].get<std::string>();
    QZQuestion question;
    question.testid = testid;
    question.answer = expected.contains(testid) ? std::optional<std::string>(expected[testid].get<std::string>())
                                                : std::nullopt;
    EXPECT_EQ(form["answer"], question.dictionary()["answer"]) << testid;
  }
}

}  // namespace
}  // namespace quizdeck::qt

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("QUIZDECK_EXAM_PHASE") == nullptr) {
    // The parent: no window here (the children have theirs), so forking is safe.
    ::testing::GTEST_FLAG(filter) = "ExamGuiTest.*";
    return RUN_ALL_TESTS();
  }
  quizdeck::testing::prepareGuiTestApplication();
  QApplication app(argc, argv);
  quizdeck::testing::useGuiTestFont();
  return RUN_ALL_TESTS();
}
