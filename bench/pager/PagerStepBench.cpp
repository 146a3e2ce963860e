// Stepping through a 60-page paper in the offscreen shell: the time from a
// tap on "下一题" until the next page is in place with its stored answer
// restored (the pager loaded it beforehand), against loading the same local
// page into a bare web view and restoring the answer there. One run measures
// both; the step must stay within 100 ms median.
//
//   bench_pager [--steps N] [--screenshot FILE]   (FILE: the window after the first step)

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QtWebView.h"
#include "ShellApplication.h"
#include "ShellWindow.h"
#include "app/AppDelegate.h"
#include "core/QZExam.h"
#include "core/QZUserManager.h"
#include "exam/QZExamQuestionViewController.h"
#include "exam/QZQuestionCell.h"
#include "store/QZDatabase.h"
#include "store/QZFileManager.h"
#include "uikit/OAKNavigationController.h"
#include "uikit/OAKTabBarController.h"
#include "views/PageStrip.h"
#include "views/QZExamQuestionView.h"

namespace fs = std::filesystem;
using namespace quizdeck;

namespace {

// The exam id names the package directory the paper is copied into and the database rows; the
// paper id picks the source paper folder.
constexpr const char* kExamId = "E1010";
constexpr const char* kPaperId = "P2003";

// Polls `done`, letting Qt handle events for at most 5 ms and then sleeping 200 µs on each turn.
// It returns false once more than `milliseconds` have passed with `done` still false (20 s by
// default). The default budget is 20000 ms.
bool waitUntil(const std::function<bool()>& done, int milliseconds = 20000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::usleep(200);
  }
  return true;
}

// Takes a copy, so sorting leaves the caller's samples in their measured order. An empty list
// gives 0. An even count averages the two middle values: {3, 1, 4, 2} sorts to 1, 2, 3, 4 and
// gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A stored answer for every page: the first option, or a typed line.
std::string answerFor(const QZQuestion& question) {
  // A question without a testid gets an empty prefix, so its keys start with "_".
  const std::string id = question.testid.value_or("");
  // Only "text" questions get a blank entry; every other type gets the option A entry. The result
  // is compared as an exact string with what the page reports after a step.
  if (question.type == std::optional<std::string>("text")) return "{\"" + id + "_blank1\":\"56S65L6L562U5qGI\"}";
  return "{\"" + id + "_A\":\"QQ==\"}";
}

}  // namespace

int main(int argc, char** argv) {
  // These variables are read when Qt WebEngine starts, so they are set before the application is
  // constructed. Chromium flags the caller already gave are left alone.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
  // Qt WebEngine needs shared OpenGL contexts, and this attribute only takes effect before the
  // QApplication exists.
  QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // Sixty pages give 59 forward steps, from page 0 to page 59. `--steps` is clamped to 1..59:
  // "--steps 100" gives 59, and "--steps 0" or a non-number (atoi gives 0) gives 1.
  int steps = 59;
  QString screenshot;
  // `i + 1 < argc` ignores an option given last without a value.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--steps") steps = std::max(1, std::min(59, std::atoi(argv[i + 1])));
    if (std::string(argv[i]) == "--screenshot") screenshot = QString::fromLocal8Bit(argv[i + 1]);
  }

  // A fresh temporary home, removed on exit, so the store and package directory start empty on
  // every run.
  QTemporaryDir home;
  qt::ShellOptions options;
  options.home = fs::path(home.path().toStdString());
  options.servers = ServerConfig::allAt("http://127.0.0.1:9");
  options.singleInstance = false;
  qt::ShellApplication shell(options);
  // Exits with 1 if the shell does not start.
  if (!shell.start()) return 1;
  shell.window().resize(375, 667);

  // A signed-in user with the 60-page demo paper unpacked and answered.
  QZUserManager::sharedInstence().setUserId(std::string("u1001"));
  QZUserManager::sharedInstence().setLogin(std::string("bench"));
  auto exams = QZFileManager::sharedInstence().examsPath();
  if (!exams) {
    std::fprintf(stderr, "no package directory\n");
    return 1;
  }
  // The paper's files and the shared page assets are copied flat into one package directory.
  // `copy_file` without options throws if a name already exists there, for example if both folders
  // hold the same file name.
  const fs::path paper = fs::path(QUIZDECK_SOURCE_DIR) / "sandbox/data/papers" / kPaperId;
  const fs::path package = *exams / kExamId;
  fs::create_directories(package);
  for (const auto& dir : {paper, fs::path(QUIZDECK_SOURCE_DIR) / "sandbox/data/page-assets"})
    for (const auto& entry : fs::directory_iterator(dir)) fs::copy_file(entry.path(), package / entry.path().filename());
  QZExam exam;
  exam.examid = kExamId;
  exam.paperid = kPaperId;
  exam.examname = "综合业务能力练习";
  exam.effecttime = "90";
  exam.examlib = 1;
  auto& db = QZDatabase::sharedInstence();
  // The exam row and its taken time are written before the questions are read and stored against
  // it.
  db.insertExam(exam);
  db.updateExamTakenTimeForExam(kExamId);
  const auto read = QZFileManager::sharedInstence().questionsForExamWithExamId(exam.examid, exam.paperid);
  auto questions = read ? read.value() : std::nullopt;
  // More than 60 questions are accepted, but the steps never go past page 59.
  if (!questions || questions->size() < 60) {
    std::fprintf(stderr, "the demo paper has no 60 questions\n");
    return 1;
  }
  // Answers are set on the records and also written with `updateAnswer`, so the database holds a
  // stored answer for every page.
  for (auto& q : *questions) q.answer = answerFor(q);
  db.insertQuestions(*questions, kExamId);
  for (const auto& q : *questions) db.updateAnswer(q.answer, q.testid.value_or(""), kExamId);

  shell.delegate().presentMainTab();
  auto* tabs = shell.delegate().mainTabBar();
  // The pager is pushed without animation onto the first tab's navigation controller.
  auto nav = std::dynamic_pointer_cast<OAKNavigationController>(tabs->viewControllers()[0]);
  auto pager = std::make_shared<QZExamQuestionViewController>();
  pager->setExam(exam);
  nav->pushViewController(pager, false);
  qt::QZExamQuestionView* view = nullptr;
  // Assigns `view` as a side effect, so it is non-null after a successful wait.
  if (!waitUntil([&] { return (view = shell.window().findChild<qt::QZExamQuestionView*>()) != nullptr; })) return 1;
  // A page counts as in place only when it is the current index, its cell exists and has loaded,
  // and the strip has stopped animating. The step time therefore includes the slide.
  auto ready = [&](std::int64_t page) {
    auto cell = pager->cellForPage(page);
    return pager->questionIndex() == page && cell && cell->isLoaded() && !view->strip().isAnimating();
  };
  if (!waitUntil([&] { return ready(0); })) {
    std::fprintf(stderr, "the first page did not load\n");
    return 1;
  }

  // Stepping in the pager.
  std::vector<double> stepMs;
  int restored = 0;
  for (int i = 0; i < steps; ++i) {
    // Let the neighbour finish loading as it would while the candidate reads.
    waitUntil([&] { auto next = pager->cellForPage(i + 1); return next && next->isLoaded(); }, 5000);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(view->nextButton(), Qt::LeftButton);
    if (!waitUntil([&] { return ready(i + 1); })) {
      std::fprintf(stderr, "step %d did not arrive\n", i + 1);
      return 1;
    }
    // Nanoseconds to milliseconds: 12 345 678 ns gives 12.35 ms.
    stepMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    // Outside the timing: the page shows the stored answer.
    bool answered = false;
    std::optional<std::string> value;
    // The page's value arrives through an asynchronous callback. If it never comes, the wait ends
    // after 20 s, `value` stays empty, and the step counts as not restored.
    pager->cellForPage(i + 1)->questionWeb().evaluate("getValue()", [&](std::optional<std::string> text) {
      value = std::move(text);
      answered = true;
    });
    waitUntil([&] { return answered; });
    if (value == answerFor(*pager->questions()[static_cast<std::size_t>(i + 1)])) ++restored;
    // The screenshot is taken only after the first step. A wait whose condition is always false
    // acts as a 300 ms pause that keeps handling events.
    if (i == 0 && !screenshot.isEmpty()) {
      waitUntil([] { return false; }, 300);  // let the page paint
      shell.window().grab().save(screenshot);
    }
  }

  // The reference: the same local files into one bare web view, answer restored.
  QWebEngineView bare;
  bare.resize(375, 559);
  bare.show();
  std::vector<double> bareMs;
  for (int i = 0; i < steps; ++i) {
    // Question files are numbered from 1, so page `i + 1` is question number `i + 2`. For example,
    // i = 0 loads file 2, the target of the first pager step.
    const auto path = QZFileManager::sharedInstence().pathForQuestionNum(i + 2, kExamId);
    bool done = false;
    QElapsedTimer timer;
    timer.start();
    // A new connection is made for each load and removed once that load is done. Without this,
    // earlier lambdas that hold references to finished iterations' `done` and `i` would run on
    // later loads.
    auto connection = QObject::connect(&bare, &QWebEngineView::loadFinished, [&](bool) {
      bare.page()->runJavaScript(QString::fromStdString(
                                     QZQuestionCell::restoreScript(answerFor((*questions)[static_cast<std::size_t>(i + 1)]))),
                                 [&](const QVariant&) { done = true; });
    });
    bare.load(QUrl::fromLocalFile(QString::fromStdString(path->string())));
    // The timed span covers the page load plus the restore script's run, which together match what
    // the pager step shows.
    waitUntil([&] { return done; });
    QObject::disconnect(connection);
    bareMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
  }

  const double step = median(stepMs);
  const double reference = median(bareMs);
  std::printf("pager step to a preloaded page, answer restored: median %.1f ms over %d steps (limit 100 ms)\n", step,
              steps);
  std::printf("bare web view loading the same page and restoring: median %.1f ms\n", reference);
  // A zero reference median prints a ratio of 0 instead of dividing by zero.
  std::printf("ratio step / bare load: %.2f; answers restored: %d of %d\n", reference > 0 ? step / reference : 0.0,
              restored, steps);
  // Succeeds only if the median step is at most 100 ms and every visited page showed its stored
  // answer.
  return step <= 100 && restored == steps ? 0 : 1;
}
