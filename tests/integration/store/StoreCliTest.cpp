// quizdeck-cli "package check" and "db dump" run as support staff run them.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "support/Base64.h"
#include "support/Sqlite.h"
#include "unit/support/ZipTestWriter.h"

namespace fs = std::filesystem;

namespace quizdeck {
namespace {

using testing::TestZipEntry;

struct CliRun {
  int status = -1;
  std::string out;
};

// Runs the binary named by QUIZDECK_CLI through the shell with stderr discarded and collects all
// of stdout; status stays -1 if popen fails, and is also -1 if the process did not exit normally,
// for example when it was killed by a signal.
CliRun runCli(const std::string& arguments) {
  CliRun run;
  const std::string command = std::string(QUIZDECK_CLI) + " " + arguments + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class StoreCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is named after the process id and the test name, so concurrent runs and
    // different tests never share files; anything left over from an earlier run is removed first.
    dir_ = fs::temp_directory_path() / ("quizdeck-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Sequences are given both as strings ("1", "10") and as a number (2), so the check must accept
// both and expect the pages 1.html, 2.html and 10.html.
const char* kDescription =
    R"({"questions":[{"testid":"a","sequence":"1"},{"testid":"b","sequence":2},{"testid":"c","sequence":"10"}]})";

TEST_F(StoreCliTest, PackageCheck) {
  struct Case {
    const char* what;
    std::vector<TestZipEntry> entries;
    std::string options;
    int status;
    // The output must have exactly this many lines, and line i must contain fragment i.
    std::vector<std::string> lines;  // expected fragments, one per output line
  } cases[] = {
      {"sound", {{"P1.json", kDescription}, {"1.html", "1"}, {"2.html", "2"}, {"10.html", "10"}}, "", 0, {"ok"}},
      {"missing page", {{"P1.json", kDescription}, {"1.html", "1"}, {"2.html", "2"}}, "", 1,
       {"question 3 (testid c) has no page 10.html"}},
      {"unsafe name", {{"P1.json", kDescription}, {"1.html", "1"}, {"2.html", "2"}, {"10.html", "x"}, {"../x", "x"}},
       "", 1, {"unsafe entry name: ../x", "the client cannot extract it"}},
      {"no description", {{"1.html", "1"}}, "", 1, {"no paper description"}},
      {"two descriptions", {{"P1.json", kDescription}, {"P2.json", "{}"}, {"1.html", "1"}}, "", 1,
       {"several descriptions at the root (P1.json, P2.json)"}},
      {"chosen description",
       {{"P1.json", kDescription}, {"P2.json", "{}"}, {"1.html", "1"}, {"2.html", "2"}, {"10.html", "10"}},
       "--paper P1", 0, {"ok"}},
      {"broken description", {{"P1.json", "{oops"}}, "", 1, {"P1.json is not JSON"}},
      {"no questions", {{"P1.json", R"({"paper":1})"}}, "", 1, {"P1.json has no \"questions\" list"}},
  };
  for (const auto& c : cases) {
    const fs::path zip = dir_ / "p.zip";
    // Removed before each case so writeTestZip starts from no file and no entry of an earlier case
    // carries over.
    fs::remove(zip);
    ASSERT_TRUE(testing::writeTestZip(zip, c.entries)) << c.what;
    const CliRun run = runCli("package check " + zip.string() + " " + c.options);
    EXPECT_EQ(run.status, c.status) << c.what << "\n" << run.out;
    std::vector<std::string> lines;
    // Splits the output on '\n'; any text after the last newline is not counted, so every expected
    // line has to end with a newline.
    for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(run.out.substr(start, end - start));
    ASSERT_EQ(lines.size(), c.lines.size()) << c.what << "\n" << run.out;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << c.what;
  }
  // A zip that does not exist also gives exit status 1.
  EXPECT_EQ(runCli("package check " + (dir_ / "none.zip").string()).status, 1);
}

TEST_F(StoreCliTest, DbDumpDecodesAnswersAndOpensReadOnly) {
  // The desktop client's layout under --home: .local/share/quizdeck/Documents/<login>/Quizdeck.sqlite.
  const fs::path file = dir_ / ".local/share/quizdeck/Documents/li.si@org/Quizdeck.sqlite";
  fs::create_directories(file.parent_path());
  {
    support::SqliteConnection db(file);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate("create table exam (examid text primary key, paperid text, examname text, "
                                 "taketime integer, endtime integer, effecttime test)"));
    ASSERT_TRUE(db.executeUpdate("create table question (testid text, examid text, sequence integer, type text, "
                                 "correct text, score text, answer text, updatetime integer)"));
    ASSERT_TRUE(db.executeUpdate("insert into exam values('E1','P1','期中',100,200,'90')"));
    // Entry "1" is valid base64 and decodes to text, while "%%" is not base64, so the dump must
    // give null for "2" and report an answerProblem.
    const std::string answer = nlohmann::json{{"1", support::base64Encode("答案一")}, {"2", "%%"}}.dump();
    ASSERT_TRUE(db.executeUpdate("insert into question values('t1','E1',1,'text','','5',?,300)", {answer}));
    // A NULL answer column must come out as a JSON null.
    ASSERT_TRUE(db.executeUpdate("insert into question values('t2','E1',2,'radio','A','5',NULL,300)"));
    // This question belongs to exam E0, which has no exam row, so it must be listed under
    // questionsWithoutExam.
    ASSERT_TRUE(db.executeUpdate("insert into question values('t9','E0',1,'radio','A','5','{}',300)"));
  }
  // The file's modification time, together with the absence of a journal file afterwards, shows
  // that the dump opened the database without writing to it.
  const auto before = fs::last_write_time(file);
  const CliRun run = runCli("db dump --home " + dir_.string() + " --login li.si@org");
  ASSERT_EQ(run.status, 0) << run.out;
  const auto dump = nlohmann::json::parse(run.out);
  ASSERT_EQ(dump["exams"].size(), 1u);
  const auto& exam = dump["exams"][0];
  EXPECT_EQ(exam["effecttime"], "90");
  EXPECT_EQ(exam["taketime"], 100);
  ASSERT_EQ(exam["questions"].size(), 2u);
  EXPECT_EQ(exam["questions"][0]["answerText"]["1"], "答案一");
  EXPECT_TRUE(exam["questions"][0]["answerText"]["2"].is_null());
  EXPECT_TRUE(exam["questions"][0].contains("answerProblem"));
  EXPECT_TRUE(exam["questions"][1]["answer"].is_null());
  ASSERT_EQ(dump["questionsWithoutExam"].size(), 1u);
  EXPECT_EQ(dump["questionsWithoutExam"][0]["testid"], "t9");
  EXPECT_EQ(fs::last_write_time(file), before);
  EXPECT_FALSE(fs::exists(file.string() + "-journal"));

  // An unknown login fails, and so does leaving out --login.
  EXPECT_NE(runCli("db dump --home " + dir_.string() + " --login nobody").status, 0);
  EXPECT_NE(runCli("db dump --home " + dir_.string()).status, 0);
}

}  // namespace
}  // namespace quizdeck
