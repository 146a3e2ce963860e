// The exam store's costs: one answer save as the store does it (open,
// update, close) beside a raw prepared UPDATE on an open connection, reading
// a 200-question exam, and extracting a 500-page package beside the system's
// `unzip -o -q` of the same file. Both connections sync every commit in full,
// as the store does.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "core/QZUserManager.h"
#include "platform/headless/HeadlessPlatform.h"
#include "store/QZDatabase.h"
#include "support/Zip.h"
#include "unit/support/ZipTestWriter.h"

namespace fs = std::filesystem;
using namespace quizdeck;

namespace {

// A signed-in headless platform with one exam of `questions` questions.
struct StoreFixture {
  // `headless` is a member, so it is built before this body runs, and it is installed before any
  // call to the store. Each question gets an answer, so the timed updates overwrite existing
  // values.
  explicit StoreFixture(int questions) {
    headless.install();
    QZUserManager::sharedInstence().setLogin(std::string("bench"));
    auto& db = QZDatabase::sharedInstence();
    QZExam exam;
    exam.examid = "E1";
    exam.paperid = "P1";
    exam.effecttime = "90";
    db.insertExam(exam);
    std::vector<QZQuestion> list;
    for (int i = 1; i <= questions; ++i) {
      QZQuestion q;
      q.testid = "T" + std::to_string(i);
      q.sequence = std::to_string(i);
      // Every third question is "text" and the rest are "radio": with 20 questions, 6 are text.
      q.type = i % 3 == 0 ? "text" : "radio";
      q.correct = "A";
      q.score = "2";
      list.push_back(q);
    }
    db.insertQuestions(list, "E1");
    for (int i = 1; i <= questions; ++i) db.updateAnswer(std::string(R"({"A":"QQ=="})"), "T" + std::to_string(i), "E1");
  }
  // Uninstalls before the member `headless` is destroyed.
  ~StoreFixture() { platform::uninstall(); }
  platform::headless::HeadlessPlatform headless;
};

void BM_AnswerSave_OpenUpdateClose(benchmark::State& state) {
  StoreFixture fixture(20);
  auto& db = QZDatabase::sharedInstence();
  std::int64_t n = 0;
  for (auto _ : state) {
    // `n % 20 + 1` cycles through T1..T20, so n = 25 updates T6. The answer text changes on each
    // call.
    const bool ok = db.updateAnswer("{\"A\":\"" + std::to_string(n) + "\"}", "T" + std::to_string(n % 20 + 1), "E1");
    if (!ok) state.SkipWithError("save failed");
    ++n;
  }
}
// Real time is used so that time spent waiting on full-sync disk writes, which is not CPU time, is
// counted.
BENCHMARK(BM_AnswerSave_OpenUpdateClose)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_AnswerSave_PreparedUpdateOnOpenConnection(benchmark::State& state) {
  StoreFixture fixture(20);
  sqlite3* raw = nullptr;
  // A second connection to the same database file the store uses. `synchronous=FULL` matches the
  // store's commit durability.
  sqlite3_open(QZDatabase::sharedInstence().dbPath()->c_str(), &raw);
  sqlite3_exec(raw, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  sqlite3_stmt* update = nullptr;
  sqlite3_prepare_v2(raw, "update question set answer=?, updatetime=? where testid=? and examid=?", -1, &update,
                     nullptr);
  std::int64_t n = 0;
  for (auto _ : state) {
    const std::string answer = "{\"A\":\"" + std::to_string(n) + "\"}";
    const std::string testid = "T" + std::to_string(n % 20 + 1);
    // `answer` and `testid` are destroyed at the end of the iteration, so SQLite must copy them
    // (TRANSIENT). The string literal lives for the whole program, so STATIC is enough.
    sqlite3_bind_text(update, 1, answer.c_str(), -1, SQLITE_TRANSIENT);
    // The update time is just the iteration counter, which is enough to make each row change.
    sqlite3_bind_int64(update, 2, n);
    sqlite3_bind_text(update, 3, testid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(update, 4, "E1", -1, SQLITE_STATIC);
    if (sqlite3_step(update) != SQLITE_DONE) state.SkipWithError("update failed");
    // Reset is needed before the statement can be stepped again. The next iteration rebinds all
    // four parameters.
    sqlite3_reset(update);
    ++n;
  }
  sqlite3_finalize(update);
  sqlite3_close(raw);
}
BENCHMARK(BM_AnswerSave_PreparedUpdateOnOpenConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReadExam200Questions(benchmark::State& state) {
  StoreFixture fixture(200);
  auto& db = QZDatabase::sharedInstence();
  for (auto _ : state) {
    // Reads all 200 rows back on each iteration. A different count marks the run as an error.
    auto questions = db.getQuestionsForExam("E1").value();
    if (questions.size() != 200) state.SkipWithError("wrong count");
    benchmark::DoNotOptimize(questions);
  }
}
BENCHMARK(BM_ReadExam200Questions)->Unit(benchmark::kMicrosecond);

// A 500-page package: the description and one ~3 KiB page per question.
struct PackageFixture {
  PackageFixture() {
    // The process id keeps concurrent runs apart. Anything left by an earlier run with the same
    // name is removed first.
    dir = fs::temp_directory_path() / ("quizdeck-bench-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    zip = dir / "E1.zip";
    std::vector<testing::TestZipEntry> entries;
    std::string description = R"({"questions":[)";
    for (int i = 1; i <= 500; ++i) {
      // A comma comes before every entry except the first, so the questions form a valid JSON
      // array.
      description += std::string(i == 1 ? "" : ",") + R"({"testid":"T)" + std::to_string(i) + R"(","sequence":")" +
                     std::to_string(i) + R"(","type":"radio","correct":"A","score":"2"})";
      std::string page = "<html><head><meta charset=\"utf-8\"></head><body><h3>第" + std::to_string(i) + "题</h3>";
      // Forty labelled radio inputs pad each page to the ~3 KiB stated above.
      for (int k = 0; k < 40; ++k) page += "<label><input type=radio name=q value=" + std::to_string(k) + ">选项</label>";
      page += "</body></html>";
      entries.emplace_back(std::to_string(i) + ".html", page);
    }
    description += "]}";
    entries.emplace_back("P1.json", description);
    testing::writeTestZip(zip, entries);
  }
  ~PackageFixture() { fs::remove_all(dir); }
  fs::path dir;
  fs::path zip;
};

void BM_Extract500Pages_Store(benchmark::State& state) {
  PackageFixture package;
  for (auto _ : state) {
    // Each iteration extracts into the same `out` directory, so every run after the first
    // overwrites existing files.
    if (!support::extractZip(package.zip, package.dir / "out")) state.SkipWithError("extraction failed");
  }
  // The archive size is reported with the results, to put the extraction time in context.
  state.counters["zipBytes"] = static_cast<double>(fs::file_size(package.zip));
}
BENCHMARK(BM_Extract500Pages_Store)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Extract500Pages_UnzipCommand(benchmark::State& state) {
  PackageFixture package;
  // `-o` overwrites without asking, which the repeated extraction into the same directory needs.
  // Paths are single-quoted for the shell.
  const std::string command = "unzip -o -q '" + package.zip.string() + "' -d '" + (package.dir / "out").string() + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("unzip failed");
  }
}
// The child process's work is not this thread's CPU time, so only real time compares the two
// fairly.
BENCHMARK(BM_Extract500Pages_UnzipCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
