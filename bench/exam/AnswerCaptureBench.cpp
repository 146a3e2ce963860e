// Capturing the answer of the page on screen and storing it durably, as the
// question pager does it (ask the page for getValue(), take the reply, open
// the exam database, update the row with a full sync, close), beside a raw
// SQLite open + update + close of the same row with the same sync. The two
// run interleaved in one loop, so disk and cache conditions are shared; the
// benchmark's time is the capture and the counter `ratio` is capture / raw
// (target: at most 1.25).

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "core/QZUserManager.h"
#include "exam/QZExamQuestionViewController.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/ScriptedWebView.h"
#include "store/QZDatabase.h"
#include "store/QZFileManager.h"

namespace fs = std::filesystem;
using namespace quizdeck;
using platform::headless::ScriptedWebViewFactory;

namespace {

struct PagerFixture {
  PagerFixture() {
    views = std::make_shared<ScriptedWebViewFactory>();
    headless.webViewFactory = views;
    headless.install();
    QZUserManager::sharedInstence().setLogin(std::string("bench"));
    QZExam exam;
    exam.examid = "E1";
    exam.paperid = "P1";
    exam.effecttime = "90";
    const auto dir = *QZFileManager::sharedInstence().examsPath() / "E1";
    fs::create_directories(dir);
    std::string description = R"({"questions":[)";
    for (int i = 1; i <= 20; ++i) {
      description += std::string(i == 1 ? "" : ",") + R"({"testid":"T)" + std::to_string(i) + R"(","sequence":")" +
                     std::to_string(i) + R"(","type":"radio","correct":"A","score":"5"})";
      std::ofstream(dir / (std::to_string(i) + ".html")) << "<html></html>";
    }
    std::ofstream(dir / "P1.json") << description << "]}";
    QZDatabase::sharedInstence().insertExam(exam);
    QZDatabase::sharedInstence().updateExamTakenTimeForExam("E1");
    pager = std::make_shared<QZExamQuestionViewController>();
    pager->setExam(exam);
    for (auto& view : views->views) {
      view->scriptHandler = [this](const std::string& script) -> std::optional<std::string> {
        if (script == "getValue()") return typed;
        return std::nullopt;
      };
      view->finish();
    }
    headless.loop->runUntilIdle();
  }
  ~PagerFixture() {
    pager.reset();
    platform::uninstall();
  }
  platform::headless::HeadlessPlatform headless;
  std::shared_ptr<ScriptedWebViewFactory> views;
  std::shared_ptr<QZExamQuestionViewController> pager;
  std::string typed;
};

bool rawUpdate(const std::string& path, const std::string& answer, std::int64_t now) {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return false;
  }
  sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(db, "update question set answer=?, updatetime=? where testid=? and examid=?", -1, &update,
                     nullptr);
  sqlite3_bind_text(update, 1, answer.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(update, 2, now);
  sqlite3_bind_text(update, 3, "T1", -1, SQLITE_STATIC);
  sqlite3_bind_text(update, 4, "E1", -1, SQLITE_STATIC);
  const bool ok = sqlite3_step(update) == SQLITE_DONE;
  sqlite3_finalize(update);
  sqlite3_close(db);
  return ok;
}

void BM_CaptureAndStoreVersusRawUpdate(benchmark::State& state) {
  PagerFixture fixture;
  const std::string path = QZDatabase::sharedInstence().dbPath()->string();
  double captureSeconds = 0;
  double rawSeconds = 0;
  std::int64_t n = 0;
  for (auto _ : state) {
    fixture.typed = R"({"a":")" + std::to_string(n) + R"("})";
    const auto t0 = std::chrono::steady_clock::now();
    fixture.pager->saveAnswer();
    fixture.headless.loop->runUntilIdle();
    const auto t1 = std::chrono::steady_clock::now();
    if (!rawUpdate(path, fixture.typed, n)) state.SkipWithError("raw update failed");
    const auto t2 = std::chrono::steady_clock::now();
    const double capture = std::chrono::duration<double>(t1 - t0).count();
    captureSeconds += capture;
    rawSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(capture);
    ++n;
  }
  if (fixture.pager->questions()[0]->answer != fixture.typed) state.SkipWithError("capture not stored");
  state.counters["raw_us"] = benchmark::Counter(rawSeconds * 1e6 / static_cast<double>(n));
  state.counters["ratio"] = benchmark::Counter(captureSeconds / rawSeconds);
}
BENCHMARK(BM_CaptureAndStoreVersusRawUpdate)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
