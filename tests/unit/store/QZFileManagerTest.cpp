/*
 * Tests the exam-package store through its shared instance. Packages are zip files under a
 * per-user exams directory; unzipExamWithExamId extracts them, and the store then reads them back
 * as question lists and page paths. The tests cover refusal of hostile entry names, inflating
 * archives, unreadable descriptions and exam ids that would lead outside the directory, and the
 * order in which extracted files appear. Deletion and cache clearing report through callbacks on
 * the main loop after the worker's task. The server tests download from a loopback HTTP server
 * through the real queue and check where extraction runs.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/QZUserManager.h"
#include "platform/CookieJar.h"
#include "platform/HttpQueue.h"
#include "platform/desktop/CurlHttpQueue.h"
#include "platform/headless/ScriptedHttpQueue.h"
#include "store/QZFileManager.h"
#include "support/FileUtil.h"
#include "support/SafeName.h"
#include "testing/HeadlessTest.h"
#include "testing/LoopbackServer.h"
#include "testing/TrackingHttpQueue.h"
#include "unit/support/ZipTestWriter.h"

namespace fs = std::filesystem;

namespace quizdeck {
namespace {

using testing::TestZipEntry;
using testing::writeTestZip;

// A description with three questions in a mixed form: sequences out of file order, one numeric
// testid, one unknown key and one nested answer text. The tests use it to check that the list
// keeps file order and that values are read as text.
const char* kDescription = R"({"paperid":"P1","questions":[
  {"testid":"t2","sequence":"2","type":"checkbox","correct":"AC","score":"5"},
  {"testid":1001,"sequence":"12","type":"radio","correct":"B","score":"2.5","extra":"ignored"},
  {"testid":"t3","sequence":"1","type":"text","correct":"","score":"10","answer":"{}"}]})";

// A complete package: the description is named after paper P1, and there are pages for sequences
// 1, 2 and 12, but none for 3. The image lives in a subdirectory so extraction must create one.
std::vector<TestZipEntry> soundPackage() {
  return {{"P1.json", kDescription}, {"1.html", "<p>1</p>"}, {"2.html", "<p>2</p>"}, {"12.html", "<p>12</p>"},
          {"img/logo.png", "PNG"}};
}

class QZFileManagerTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The exams path is derived from the login, so every test needs a user before touching
    // files().
    QZUserManager::sharedInstence().setLogin(std::string("zhangsan"));
  }
  QZFileManager& files() { return QZFileManager::sharedInstence(); }
  fs::path exams() { return *files().examsPath(); }
  // Only examid and paperid matter to the disk-only tests. served() replaces the url when a
  // download is really made.
  QZExam exam(const std::string& id = "E1", const std::string& paper = "P1") {
    QZExam e;
    e.examid = id;
    e.paperid = paper;
    e.url = "http://127.0.0.1:1/papers/" + paper + ".zip";
    return e;
  }
  // Every path below the documents directory.
  std::vector<std::string> tree() {
    std::vector<std::string> out;
    const fs::path root = platform().paths->documentsDir();
    // Paths are made relative to the documents directory and sorted, so two snapshots compare
    // equal whatever order the directory iterator yields.
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(fs::relative(e.path(), root).string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Runs the worker's task and the main-loop report it posts.
  template <class Done>
  void waitFor(Done done) {
    // An ASSERT inside a helper returns only from the helper. The test is still marked failed, but
    // it carries on after the call.
    ASSERT_TRUE(loop().runUntil(done));
  }
};

TEST_F(QZFileManagerTest, ExtractedPackageGivesQuestionsAndPages) {
  EXPECT_EQ(files().examsPath(), platform().paths->documentsDir() / "zhangsan" / "exams");
  ASSERT_TRUE(fs::is_directory(exams()));
  // Before any zip is extracted, every lookup reports absence rather than failing.
  EXPECT_FALSE(files().isQuestionsDownloadedWithExam(exam()));
  EXPECT_EQ(files().pathForExamWithExamId("E1"), std::nullopt);
  EXPECT_EQ(files().questionsForExamWithExamId(std::string("E1"), std::string("P1")), std::nullopt);

  ASSERT_TRUE(writeTestZip(exams() / "E1.zip", soundPackage()));
  ASSERT_TRUE(files().unzipExamWithExamId("E1"));
  EXPECT_TRUE(files().isQuestionsDownloadedWithExam(exam()));
  EXPECT_EQ(files().pathForExamWithExamId("E1"), exams() / "E1");

  const auto questions = files().questionsForExamWithExamId(std::string("E1"), std::string("P1")).value();
  ASSERT_TRUE(questions);
  ASSERT_EQ(questions->size(), 3u);  // file order, not sequence order
  EXPECT_EQ((*questions)[0].testid, "t2");
  EXPECT_EQ((*questions)[0].correct, "AC");
  EXPECT_EQ((*questions)[1].testid, "1001");  // a number id becomes its text
  EXPECT_EQ((*questions)[1].sequence, "12");
  EXPECT_EQ((*questions)[1].score, "2.5");
  EXPECT_EQ((*questions)[2].type, "text");
  EXPECT_EQ((*questions)[2].answer, "{}");

  EXPECT_EQ(files().pathForQuestionNum(12, "E1"), exams() / "E1" / "12.html");
  EXPECT_EQ(support::readFile(*files().pathForQuestionNum(1, "E1")), "<p>1</p>");
  EXPECT_EQ(files().pathForQuestionNum(3, "E1"), std::nullopt);  // page missing from the package
  EXPECT_EQ(files().pathForQuestionNum(1, "E2"), std::nullopt);
}

TEST_F(QZFileManagerTest, PackageWithoutItsDescriptionIsNotDownloaded) {
  // The description is named for paper P2 while the exam expects P1. Extraction succeeds and the
  // directory exists, yet the exam does not count as downloaded.
  ASSERT_TRUE(writeTestZip(exams() / "E1.zip", {{"P2.json", kDescription}, {"1.html", "x"}}));
  ASSERT_TRUE(files().unzipExamWithExamId("E1"));
  EXPECT_FALSE(files().isQuestionsDownloadedWithExam(exam("E1", "P1")));
  EXPECT_TRUE(files().pathForExamWithExamId("E1"));
  EXPECT_EQ(files().questionsForExamWithExamId(std::string("E1"), std::string("P1")), std::nullopt);
  // An exam id with no zip beside it makes the extraction call fail.
  EXPECT_FALSE(files().unzipExamWithExamId("E9"));  // no zip at all
}

// The description is found under the name the package gives it, whatever
// the paper id holds; an id that would lead out of the exam stays absent.
TEST_F(QZFileManagerTest, PaperIdsOutsideThePlainSetAreFoundAsThePackageNamesThem) {
  // Each case states whether its paper id should resolve to the description stored under that id
  // plus ".json".
  const struct {
    const char* paperId;
    bool found;
  } cases[] = {
      {"P 7#1%", true}, {".P8", true}, {"卷-9", true}, {"P10:?*", true}, {"dir/P11", true},
      {"../P12", false}, {"C:P13", false}, {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.paperId);
    // Each case gets its own exam directory, named from its index in the array. The third case,
    // for instance, uses "E-2", so cases never see each other's files.
    const std::string id = "E-" + std::to_string(&c - cases);
    const std::string name = std::string(c.paperId) + ".json";
    // For ids that must stay absent, the description goes in as other.json so the archive still
    // extracts. Absence then comes only from how the paper id is looked up.
    ASSERT_TRUE(writeTestZip(exams() / (id + ".zip"),
                             {{c.found ? name : "other.json", kDescription}, {"1.html", "<p>1</p>"}}));
    ASSERT_TRUE(files().unzipExamWithExamId(id));
    EXPECT_EQ(files().isQuestionsDownloadedWithExam(exam(id, c.paperId)), c.found);
    // value() unwraps a successful read; the optional inside holds the question list or nothing.
    const auto questions = files().questionsForExamWithExamId(id, std::string(c.paperId)).value();
    ASSERT_EQ(questions.has_value(), c.found);
    if (c.found) {
      EXPECT_EQ(questions->size(), 3u);
    }
  }
}

TEST_F(QZFileManagerTest, DescriptionContents) {
  struct Case {
    const char* what;
    std::string content;
    // An empty count means the read must fail; a value is the number of questions expected.
    std::optional<std::size_t> count;
  } cases[] = {
      // A package without a readable list of questions is a failure, not a
      // paper without questions (none = failure).
      {"empty list", R"({"questions":[]})", 0},
      {"not JSON", "<html>oops</html>", std::nullopt},
      {"empty file", "", std::nullopt},
      {"no questions key", R"({"paperid":"P1"})", std::nullopt},
      {"questions not a list", R"({"questions":{"a":1}})", std::nullopt},
      {"top-level array", R"([{"testid":"x"}])", std::nullopt},
      {"top-level fragment", R"("text")", std::nullopt},
      {"non-object items still count", R"({"questions":[1,{"testid":"a"}]})", 2},
      {"100,000 nested arrays", R"({"questions":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
       std::nullopt},
  };
  fs::create_directories(exams() / "E1");
  for (const auto& c : cases) {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read. trunc makes each case replace the previous content.
    std::ofstream(exams() / "E1" / "P1.json", std::ios::trunc) << c.content;
    const auto read = files().questionsForExamWithExamId(std::string("E1"), std::string("P1"));
    // A failed read must come exactly where no count is expected. reason() is printed to show why
    // it failed.
    ASSERT_EQ(read.ok(), c.count.has_value()) << c.what << ": " << read.reason();
    if (!read) continue;
    ASSERT_TRUE(read.value()) << c.what;
    EXPECT_EQ(read.value()->size(), c.count) << c.what;
  }
  // A missing exam id and an unknown paper id both give an empty list rather than a failure.
  EXPECT_EQ(files().questionsForExamWithExamId(std::nullopt, std::string("P1")), std::nullopt);
  EXPECT_EQ(files().questionsForExamWithExamId(std::string("E1"), std::string("P9")), std::nullopt);
}

TEST_F(QZFileManagerTest, HostilePackagesFailAndWriteNothingOutsideTheExam) {
  // Absolute names, parent steps and their backslash forms, mixed inside paths too.
  const std::vector<std::string> hostile = {"/abs.html", "../x.html", "a/../../x.html", "..\\x.html",
                                            "\\x\\y.html", "a\\..\\..\\x.html"};
  for (const auto& name : hostile) {
    ASSERT_TRUE(writeTestZip(exams() / "E1.zip", {{"P1.json", kDescription}, {name, "evil"}}));
    const auto before = tree();
    // One bad entry fails the whole package. The tree snapshot shows that not even P1.json, which
    // precedes it, was left behind.
    EXPECT_FALSE(files().unzipExamWithExamId("E1")) << name;
    EXPECT_EQ(tree(), before) << name;
    EXPECT_FALSE(files().isQuestionsDownloadedWithExam(exam())) << name;
  }
  // An inflating package is refused the same way.
  files().setExtractionLimits({64 * 1024, 100});
  ASSERT_TRUE(writeTestZip(exams() / "E1.zip", {{"P1.json", kDescription}, {"bomb", std::string(1 << 20, '0')}}));
  const auto before = tree();
  EXPECT_FALSE(files().unzipExamWithExamId("E1"));
  EXPECT_EQ(tree(), before);
}

TEST_F(QZFileManagerTest, ExamIdsCannotLeadOutsideThePackageArea) {
  const std::string id = "../../escape";
  // The zip has to be placed under the mapped name, because that is where the store looks for this
  // id.
  const std::string mapped = support::safeDirectoryName(id);
  ASSERT_EQ(mapped.find('/'), std::string::npos);
  ASSERT_TRUE(writeTestZip(exams() / (mapped + ".zip"), {{"P1.json", kDescription}}));
  const auto before = tree();
  ASSERT_TRUE(files().unzipExamWithExamId(id));
  // Every path the extraction added must lie under the mapped directory. The zip was already in
  // the before snapshot.
  for (const auto& path : tree()) {
    if (std::find(before.begin(), before.end(), path) == before.end()) {
      EXPECT_TRUE(path.starts_with("zhangsan/exams/" + mapped)) << path;
    }
  }
  EXPECT_EQ(files().pathForExamWithExamId(id), exams() / mapped);
  EXPECT_TRUE(files().isQuestionsDownloadedWithExam(exam(id, "P1")));
  // An empty id never names exams/ itself.
  EXPECT_EQ(files().pathForExamWithExamId(""), std::nullopt);
  EXPECT_EQ(files().pathForQuestionNum(1, ""), std::nullopt);
  EXPECT_FALSE(files().unzipExamWithExamId(""));
}

// Completions are posted to the main loop, so the test must drive the loop before any report can
// arrive.
TEST_F(QZFileManagerTest, DeletingReportsOnTheMainLoopEvenWithNothingToDelete) {
  ASSERT_TRUE(writeTestZip(exams() / "E1.zip", soundPackage()));
  ASSERT_TRUE(files().unzipExamWithExamId("E1"));
  ASSERT_TRUE(writeTestZip(exams() / "E2.zip", soundPackage()));
  ASSERT_TRUE(files().unzipExamWithExamId("E2"));

  std::vector<std::string> reports;
  files().deleteFileWithExamId("E1", [&](const std::string& text) { reports.push_back(text); });
  EXPECT_TRUE(reports.empty());  // never inside the call
  waitFor([&] { return reports.size() == 1; });
  EXPECT_EQ(reports.back(), "清理试卷成功");
  EXPECT_FALSE(fs::exists(exams() / "E1"));
  EXPECT_FALSE(fs::exists(exams() / "E1.zip"));
  EXPECT_TRUE(fs::exists(exams() / "E2" / "P1.json"));

  // An id with nothing on disk still reports success.
  files().deleteFileWithExamId("nothing-here", [&](const std::string& text) { reports.push_back(text); });
  waitFor([&] { return reports.size() == 2; });
  EXPECT_EQ(reports.back(), "清理试卷成功");
  files().deleteFileWithExamId("E2");  // no completion
  // Without a callback there is nothing to wait for. The test lets the worker finish, then drains
  // the main loop so the deletion is complete.
  platform().worker->waitUntilIdle();
  loop().runUntilIdle();
  EXPECT_FALSE(fs::exists(exams() / "E2"));

  ASSERT_TRUE(writeTestZip(exams() / "E3.zip", soundPackage()));
  ASSERT_TRUE(files().unzipExamWithExamId("E3"));
  // Existing and missing ids mixed in one call still bring exactly one success report.
  files().clearCacheWithExamIds({"E3", "missing", "E4"}, [&](const std::string& text) { reports.push_back(text); });
  waitFor([&] { return reports.size() == 3; });
  EXPECT_EQ(reports.back(), "清理缓存成功");
  EXPECT_FALSE(fs::exists(exams() / "E3"));
  EXPECT_FALSE(fs::exists(exams() / "E3.zip"));
  // An empty id list still reports, and the exams directory itself is kept.
  files().clearCacheWithExamIds({}, [&](const std::string& text) { reports.push_back(text); });
  waitFor([&] { return reports.size() == 4; });
  EXPECT_EQ(reports.back(), "清理缓存成功");
  EXPECT_TRUE(fs::is_directory(exams()));  // the area itself stays
}

// Switching the login switches the exams path, so packages extracted for one user are invisible to
// another until the user switches back.
TEST_F(QZFileManagerTest, EachUserHasTheirOwnPackages) {
  ASSERT_TRUE(writeTestZip(exams() / "E1.zip", soundPackage()));
  ASSERT_TRUE(files().unzipExamWithExamId("E1"));
  QZUserManager::sharedInstence().setLogin(std::string("lisi"));
  EXPECT_EQ(files().examsPath(), platform().paths->documentsDir() / "lisi" / "exams");
  EXPECT_FALSE(files().isQuestionsDownloadedWithExam(exam()));
  QZUserManager::sharedInstence().setLogin(std::string("zhangsan"));
  EXPECT_TRUE(files().isQuestionsDownloadedWithExam(exam()));
}

TEST_F(QZFileManagerTest, MissingIdOrAddressFailsAtOnceWithoutARequest) {
  // The scripted queue records every operation it is given. The check after the loop proves the
  // failures were reported without any request.
  auto queue = std::make_shared<platform::headless::ScriptedHttpQueue>();
  platform().httpQueue = queue;
  platform().install();
  QZUserManager::sharedInstence().setLogin(std::string("zhangsan"));

  struct Case {
    const char* what;
    std::optional<std::string> examid;
    std::optional<std::string> url;
    const char* message;
  } cases[] = {
      {"no exam id", std::nullopt, "http://x/p.zip", "缺少试卷Id,请联系管理员"},
      {"empty exam id", "", "http://x/p.zip", "缺少试卷Id,请联系管理员"},
      {"no address", "E1", std::nullopt, "缺少试卷Url,请联系管理员"},
      {"empty address", "E1", "", "缺少试卷Url,请联系管理员"},
  };
  for (const auto& c : cases) {
    QZExam e = exam();
    e.examid = c.examid;
    e.url = c.url;
    std::vector<KELRequestError> failures;
    bool succeeded = false;
    // nullptr is passed where the call's second argument goes.
    auto op = files().downloadExamWithExam(
        e, nullptr, [&](const nlohmann::json&) { succeeded = true; },
        [&](const KELRequestError& error) { failures.push_back(error); });
    EXPECT_EQ(op, nullptr) << c.what;
    ASSERT_EQ(failures.size(), 1u) << c.what;  // at once, inside the call
    // These local failures carry INT64_MAX as their code and a fixed message for each missing
    // field.
    EXPECT_EQ(failures[0].messageCode, INT64_MAX) << c.what;
    EXPECT_EQ(failures[0].message, c.message) << c.what;
    // Draining the loop shows that no second callback, success or failure, is posted later.
    loop().runUntilIdle();
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(failures.size(), 1u) << c.what;
  }
  EXPECT_TRUE(queue->operations.empty());
  // Without callbacks nothing breaks either.
  QZExam none;
  // An exam with no fields and no callbacks still returns nullptr without a request.
  EXPECT_EQ(files().downloadExamWithExam(none, nullptr, nullptr, nullptr), nullptr);
}

// The names moved into and deleted from one directory, in the order the
// kernel saw them.
class DirectoryWatch {
 public:
  // The descriptor is non-blocking, so events() can drain what has queued and stop instead of
  // waiting. The watch covers creation, moves into the directory and deletion.
  explicit DirectoryWatch(const fs::path& directory) : fd_(inotify_init1(IN_NONBLOCK)) {
    inotify_add_watch(fd_, directory.c_str(), IN_MOVED_TO | IN_DELETE | IN_CREATE);
  }
  ~DirectoryWatch() { ::close(fd_); }
  // Reads until read() returns nothing more (an error once the queue is empty), then returns the
  // names in kernel order.
  std::vector<std::string> events() {
    std::vector<std::string> out;
    // The buffer is aligned for inotify_event so each record can be read through a cast.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        // Creations and moves in are both reported as "in", so a file written directly and one
        // renamed into place look the same.
        const char* kind = (event->mask & IN_DELETE) ? "delete " : "in ";
        if (event->len > 0) out.push_back(kind + std::string(event->name));
        // Each record is the fixed header followed by len bytes of padded name.
        p += sizeof(inotify_event) + event->len;
      }
    }
    return out;
  }

 private:
  int fd_;
};

TEST_F(QZFileManagerTest, TheDescriptionArrivesAfterEveryPage) {
  // The description comes first in the archive; it must still land last, and
  // a re-extraction takes the old one away before any page is replaced.
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "over a complete package" : "fresh");
    ASSERT_TRUE(writeTestZip(exams() / "E1.zip", soundPackage()));
    // The directory must exist before the watch can be attached; in the first pass it is still
    // empty.
    fs::create_directories(exams() / "E1");
    DirectoryWatch watch(exams() / "E1");
    ASSERT_TRUE(files().unzipExamWithExamId("E1"));
    std::vector<std::string> events = watch.events();
    // The img subdirectory's creation does not matter for ordering.
    std::erase_if(events, [](const std::string& e) { return e == "in img"; });
    ASSERT_FALSE(events.empty());
    // The description must be the last name to appear, so a reader that sees it finds every page
    // already present.
    EXPECT_EQ(events.back(), "in P1.json");
    const auto firstPage = std::find(events.begin(), events.end(), "in 1.html");
    ASSERT_NE(firstPage, events.end());
    // In the fresh pass no old description exists, so this finds nothing and is only compared in
    // the second pass.
    const auto oldDescriptionGone = std::find(events.begin(), events.end(), "delete P1.json");
    if (again) {
      EXPECT_LT(oldDescriptionGone, firstPage) << "the old description outlived a page";
    }
    EXPECT_TRUE(files().isQuestionsDownloadedWithExam(exam()));
  }
}

// A package server on the loopback interface with the real request queue.
class PackageServerTest : public QZFileManagerTest {
 protected:
  void SetUp() override {
    QZFileManagerTest::SetUp();
    // Replaces the request queue with a tracking one over curl. The login is then set again for
    // the installed platform.
    testing::TrackingHttpQueue::installOverCurl(platform());
    QZUserManager::sharedInstence().setLogin(std::string("zhangsan"));
  }
  void TearDown() override {
    QZFileManagerTest::TearDown();
    // Drops the queue after the base class has torn down.
    platform().httpQueue.reset();
  }
  QZExam served(const std::string& path) {
    QZExam e = exam();
    e.url = loopback_.url(path);
    return e;
  }
  struct Outcome {
    std::optional<nlohmann::json> completion;
    std::optional<KELRequestError> error;
    // A download is finished once either callback has fired.
    bool done() const { return completion || error; }
  };
  // The callbacks keep a reference to out, so out must outlive the operation.
  std::shared_ptr<platform::HttpOperation> start(const QZExam& e, Outcome& out) {
    return files().downloadExamWithExam(
        e, nullptr, [&out](const nlohmann::json& c) { out.completion = c; },
        [&out](const KELRequestError& error) { out.error = error; });
  }

  testing::LoopbackServer loopback_;
  httplib::Server& server_ = loopback_.server();
};

TEST_F(PackageServerTest, APackageLongerThanExtractionCouldAcceptIsCutOffAndRemoved) {
  files().setExtractionLimits({1024 * 1024, 100});
  // The download cap follows from the extraction limits. It has to be below the 8 MiB the server
  // would send, or the stream would complete.
  ASSERT_LT(files().packageDownloadLimit(), 8u * 1024 * 1024);
  server_.Get("/endless.zip", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/zip", [](std::size_t offset, httplib::DataSink& sink) {
      // The server sends 64 KiB chunks, 128 of them in all, unless the client stops reading first.
      if (offset >= 8u * 1024 * 1024) {
        sink.done();
        return true;
      }
      const std::string chunk(64 * 1024, 'z');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  Outcome out;
  ASSERT_NE(start(served("/endless.zip"), out), nullptr);
  ASSERT_TRUE(loop().runUntil([&] { return out.done(); }));
  ASSERT_TRUE(out.error);
  EXPECT_EQ(*out.error, (KELRequestError{requestcode::kShowMessage, QZFileManager::kPackageTooLargeMessage}));
  // Neither the partial download file nor a finished zip may remain.
  EXPECT_FALSE(fs::exists(exams() / "E1.zip.download"));
  EXPECT_FALSE(fs::exists(exams() / "E1.zip"));
}

// A worker that keeps its tasks until the test runs them on a thread of its
// own.
class HeldWorker final : public platform::Worker {
 public:
  // Tasks are only stored, never run, so the test decides when and where extraction happens.
  void dispatch(std::function<void()> task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  std::size_t held() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }
  // The tasks are swapped out under the lock and run without it. join() makes every task's effect
  // visible before this returns.
  void runOnAnotherThread() {
    std::vector<std::function<void()>> tasks;
    {
      std::lock_guard lock(mutex_);
      tasks.swap(tasks_);
    }
    std::thread([&tasks] {
      for (auto& task : tasks) task();
    }).join();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> tasks_;
};

TEST_F(PackageServerTest, ExtractionRunsOnTheWorkerWhileTheMainLoopGoesOn) {
  // The source zip sits beside the exams directory, so it cannot be mistaken for a downloaded
  // package.
  const fs::path source = exams().parent_path() / "served.zip";
  ASSERT_TRUE(writeTestZip(source, soundPackage()));
  const std::string bytes = *support::readFile(source);
  server_.Get("/p.zip", [bytes](const httplib::Request&, httplib::Response& res) {
    res.set_content(bytes, "application/zip");
  });
  auto worker = std::make_shared<HeldWorker>();
  // Copies the installed ports and swaps in only the worker.
  platform::Platform ports = platform().ports();
  ports.worker = worker;
  platform::install(ports);
  QZUserManager::sharedInstence().setLogin(std::string("zhangsan"));

  Outcome out;
  ASSERT_NE(start(served("/p.zip"), out), nullptr);
  // Stops as soon as the download either finished on the main loop or handed a task to the worker.
  ASSERT_TRUE(loop().runUntil([&] { return out.done() || worker->held() > 0; }));
  EXPECT_FALSE(out.done()) << "the package was extracted on the main thread";
  EXPECT_EQ(worker->held(), 1u);
  EXPECT_FALSE(files().isQuestionsDownloadedWithExam(exam()));

  // After the held extraction runs on its own thread, the main loop must still deliver the
  // completion.
  worker->runOnAnotherThread();
  ASSERT_TRUE(loop().runUntil([&] { return out.done(); }));
  ASSERT_TRUE(out.completion) << (out.error ? out.error->message : "");
  EXPECT_TRUE(files().isQuestionsDownloadedWithExam(exam()));
}

}  // namespace
}  // namespace quizdeck
