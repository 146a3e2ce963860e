// Paper packages fetched from the sandbox through the real request queue.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/QZUserManager.h"
#include "platform/CookieJar.h"
#include "platform/HttpQueue.h"
#include "platform/desktop/CurlHttpQueue.h"
#include "store/QZFileManager.h"
#include "support/FileUtil.h"
#include "support/Zip.h"
#include "testing/HeadlessTest.h"
#include "testing/SandboxProcess.h"

namespace fs = std::filesystem;

namespace quizdeck {
namespace {

// Each test runs a headless platform whose HTTP requests go through a curl-backed queue to a
// sandbox server, and the whole suite shares that one server.
class PackageDownloadTest : public testing::HeadlessTest {
 protected:
  // The sandbox process is created once for the suite and deleted in TearDownTestSuite, so every
  // test talks to the same server.
  static void SetUpTestSuite() { sandbox_ = new testing::SandboxProcess(); }
  static void TearDownTestSuite() {
    delete sandbox_;
    sandbox_ = nullptr;
  }

  void SetUp() override {
    HeadlessTest::SetUp();
    // If the sandbox failed to start, the test stops here with the sandbox's error text, before
    // any request is made.
    ASSERT_TRUE(sandbox_->running()) << sandbox_->error();
    // The jar is built first because the queue is constructed around it, and both are assigned
    // before install() is called.
    platform().cookieJar = std::make_shared<platform::CookieJar>(platform().clock);
    platform().httpQueue = std::make_shared<platform::desktop::CurlHttpQueue>(platform().loop, platform().cookieJar);
    platform().install();
    QZUserManager::sharedInstence().setLogin(std::string("demo"));
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    // The queue is released only after the base teardown has run.
    platform().httpQueue.reset();
  }

  // Builds an exam that points at the sandbox: with no path the URL ends in /papers/<paper>.zip,
  // so paper "P2001" gives baseUrl + "/papers/P2001.zip", and a given path replaces that whole
  // suffix.
  QZExam exam(const std::string& id, const std::string& paper, const std::string& path = {}) {
    QZExam e;
    e.examid = id;
    e.paperid = paper;
    e.url = sandbox_->baseUrl() + (path.empty() ? "/papers/" + paper + ".zip" : path);
    return e;
  }

  // Records what the three callbacks reported; done is set by whichever of completion or failure
  // arrives.
  struct Outcome {
    bool done = false;
    std::optional<nlohmann::json> completion;
    std::optional<KELRequestError> error;
    std::vector<double> progress;
  };
  // Starts the download, then runs the event loop until a completion or failure callback sets
  // done, giving up after 20 seconds; progress values are only collected.
  Outcome download(const QZExam& e) {
    Outcome out;
    auto op = QZFileManager::sharedInstence().downloadExamWithExam(
        e, [&](double p) { out.progress.push_back(p); },
        [&](const nlohmann::json& c) {
          // Completion and failure exclude each other, so any callback after done fails the test.
          EXPECT_FALSE(out.done) << "a second callback";
          out.completion = c;
          out.done = true;
        },
        [&](const KELRequestError& error) {
          EXPECT_FALSE(out.done) << "a second callback";
          out.error = error;
          out.done = true;
        });
    EXPECT_NE(op, nullptr);
    EXPECT_TRUE(loop().runUntil([&] { return out.done; }, 20.0)) << "no callback";
    return out;
  }
  fs::path exams() { return *QZFileManager::sharedInstence().examsPath(); }

  static testing::SandboxProcess* sandbox_;
};

testing::SandboxProcess* PackageDownloadTest::sandbox_ = nullptr;

TEST_F(PackageDownloadTest, DownloadsAndExtractsThePackage) {
  auto& files = QZFileManager::sharedInstence();
  const auto out = download(exam("E1", "P2001"));
  ASSERT_TRUE(out.completion) << (out.error ? out.error->message : "");
  EXPECT_TRUE(files.isQuestionsDownloadedWithExam(exam("E1", "P2001")));
  const auto read = files.questionsForExamWithExamId(std::string("E1"), std::string("P2001"));
  ASSERT_TRUE(read.ok()) << read.reason();
  const auto& questions = read.value();
  ASSERT_TRUE(questions);
  ASSERT_FALSE(questions->empty());
  for (const auto& q : *questions) {
    // Each question's sequence must map to an extracted page; a question without a sequence is
    // looked up as 0.
    EXPECT_TRUE(files.pathForQuestionNum(std::stoll(q.sequence.value_or("0")), "E1")) << *q.sequence;
  }
  // The finished package stays as E1.zip, and no E1.zip.download file may be left beside it.
  EXPECT_TRUE(fs::exists(exams() / "E1.zip"));
  EXPECT_FALSE(fs::exists(exams() / "E1.zip.download"));
  // Progress may never be reported, so the upper bound is checked only when at least one value
  // arrived.
  if (!out.progress.empty()) {
    EXPECT_LE(out.progress.back(), 1.0);
  }
}

TEST_F(PackageDownloadTest, EarlierFilesNeverSpoilTheNextDownload) {
  // A complete package of another paper, and the remains of a broken
  // download, are where the next download goes.
  ASSERT_TRUE(download(exam("E1", "P2002")).completion);
  const auto first = support::listZip(exams() / "E1.zip");
  ASSERT_TRUE(first);
  // Plants a partial file under the name that the next download of E1 writes to.
  std::ofstream(exams() / "E1.zip.download") << "half a package from yesterday";

  const auto out = download(exam("E1", "P2001"));
  ASSERT_TRUE(out.completion) << (out.error ? out.error->message : "");
  // The zip holds exactly the new package: nothing of the old one in front.
  const auto entries = support::listZip(exams() / "E1.zip");
  ASSERT_TRUE(entries);
  // No entry of the earlier P2002 package may remain in the new zip.
  for (const auto& entry : *entries) EXPECT_NE(entry.name, "P2002.json");
  const auto size = fs::file_size(exams() / "E1.zip");
  ASSERT_TRUE(download(exam("E1", "P2001")).completion);
  // A second identical download leaves the size unchanged, so the zip is replaced rather than
  // added to.
  EXPECT_EQ(fs::file_size(exams() / "E1.zip"), size);  // downloading again does not grow it
  EXPECT_TRUE(QZFileManager::sharedInstence().isQuestionsDownloadedWithExam(exam("E1", "P2001")));
}

TEST_F(PackageDownloadTest, FailuresReachTheFailureCallback) {
  // Not a zip: the download works, the extraction fails.
  const auto notZip = download(exam("E2", "P2001", "/maintain_notice.json"));
  ASSERT_TRUE(notZip.error);
  // Extraction failures are reported with messageCode -1 and this fixed message.
  EXPECT_EQ(notZip.error->messageCode, -1);
  EXPECT_EQ(notZip.error->message, "解压试卷错误,请重新下载");
  EXPECT_FALSE(QZFileManager::sharedInstence().isQuestionsDownloadedWithExam(exam("E2", "P2001")));

  // No such package: the transport's error is passed on.
  const auto missing = download(exam("E3", "P9999"));
  ASSERT_TRUE(missing.error);
  // A code other than -1 shows that the error came from the transport and not from extraction.
  EXPECT_NE(missing.error->messageCode, -1);
  EXPECT_FALSE(fs::exists(exams() / "E3"));
}

}  // namespace
}  // namespace quizdeck
