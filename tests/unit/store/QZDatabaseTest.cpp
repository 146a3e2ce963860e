/*
 * Tests the per-user exam store. It covers where the file lives and its exact schema, exam rows
 * and their taken times, question order and answers, the 30-day purge boundary, separate files per
 * login, persistence across a restart, and failure of every call when no usable file exists. The
 * store follows QZUserManager's login: each setLogin switches the file that
 * QZDatabase::sharedInstence works on. Writes report success as a bool. Reads return a result
 * whose ok(), value() and reason() let a test tell an empty answer apart from a failure.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/QZUserManager.h"
#include "store/QZDatabase.h"
#include "support/Log.h"
#include "support/Sqlite.h"
#include "testing/HeadlessTest.h"

namespace fs = std::filesystem;

namespace quizdeck {
namespace {

using support::SqliteConnection;

// The default endtime has a fraction (.9), so tests can see it stored as whole seconds. Passing
// nullopt leaves endtime unset.
QZExam makeExam(const std::string& id, std::optional<double> endtime = 1'765'000'000.9,
                std::optional<std::string> effecttime = "90") {
  QZExam exam;
  exam.examid = id;
  exam.paperid = "P-" + id;
  exam.examname = "安全生产考试 " + id;
  if (endtime) exam.endtime = platform::Date{*endtime};
  exam.effecttime = std::move(effecttime);
  return exam;
}

// Every question gets correct "A" and score "2.5", so only id, sequence and type vary.
QZQuestion makeQuestion(const std::string& testid, const std::string& sequence, const std::string& type = "radio") {
  QZQuestion q;
  q.testid = testid;
  q.sequence = sequence;
  q.type = type;
  q.correct = "A";
  q.score = "2.5";
  return q;
}

class QZDatabaseTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // Each test starts signed in, so the store already has a file path.
    signIn("zhangsan");
  }
  // nullopt signs out.
  void signIn(const std::optional<std::string>& login) { QZUserManager::sharedInstence().setLogin(login); }
  QZDatabase& db() { return QZDatabase::sharedInstence(); }
  fs::path documents() { return platform().paths->documentsDir(); }
};

TEST_F(QZDatabaseTest, CreatesTheUsersFileWithTheStoredSchema) {
  // The first access alone creates the user's directory and file.
  db();
  const fs::path file = documents() / "zhangsan" / "Quizdeck.sqlite";
  ASSERT_EQ(db().dbPath(), file);
  EXPECT_EQ(db().dbName(), "Quizdeck.sqlite");
  ASSERT_TRUE(fs::exists(file));
  // Both the in-memory and the flushed preferences hold the version.
  EXPECT_EQ(prefs().doubleForKey("zhangsan_dbversion"), 1.0);
  EXPECT_EQ(prefs().persisted().count("zhangsan_dbversion"), 1u);
  EXPECT_EQ(db().dbversion(), 1.0);

  SqliteConnection raw(file);
  ASSERT_TRUE(raw.open(SqliteConnection::Mode::readOnly));
  // Sorting by name puts exam before question.
  auto rows = raw.executeQuery("select name, sql from sqlite_master where type='table' order by name");
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.text("name"), "exam");
  // The stored schema is compared character for character, so any column change must update this
  // text.
  EXPECT_EQ(rows.text("sql"),
            "CREATE TABLE exam (examid text primary key, paperid text, examname text, taketime integer, "
            "endtime integer, effecttime test)");
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.text("name"), "question");
  EXPECT_EQ(rows.text("sql"),
            "CREATE TABLE question (testid text, examid text, sequence integer, type text, correct text, "
            "score text, answer text, updatetime integer, constraint testid_examid primary key (testid, examid))");
  // Only these two tables exist.
  EXPECT_FALSE(rows.next());
  // Every operation closes the connection again.
  EXPECT_FALSE(db().database()->isOpen());
}

TEST_F(QZDatabaseTest, ExamRowsAndTakeTime) {
  // nullopt means there is no exam row at all.
  EXPECT_EQ(db().getExamTakenDateWithExamId("E1"), std::nullopt);  // never entered
  EXPECT_EQ(db().getExamWithExamId("E1"), std::nullopt);

  ASSERT_TRUE(db().insertExam(makeExam("E1")));
  // Entered but not yet timed: the date of second 0.
  EXPECT_EQ(db().getExamTakenDateWithExamId("E1"), platform::Date{0});

  // The time 1'765'000'123.75 is stored as 1'765'000'123 because the fraction is dropped.
  clock().set(1'765'000'123.75);
  ASSERT_TRUE(db().updateExamTakenTimeForExam("E1"));
  EXPECT_EQ(db().getExamTakenDateWithExamId("E1"), platform::Date{1'765'000'123});
  EXPECT_TRUE(db().updateExamTakenTimeForExam("no-such-exam"));  // no row matched is still YES

  const auto exam = db().getExamWithExamId("E1").value();
  ASSERT_TRUE(exam);
  EXPECT_EQ(exam->examid, "E1");
  EXPECT_EQ(exam->paperid, "P-E1");
  EXPECT_EQ(exam->examname, "安全生产考试 E1");
  EXPECT_EQ(exam->endtime, platform::Date{1'765'000'000});  // whole seconds
  EXPECT_EQ(exam->effecttime, "90");                        // through the "test" column
  EXPECT_EQ(exam->starttime, std::nullopt);

  ASSERT_TRUE(db().deleteExam(makeExam("E1")));
  EXPECT_EQ(db().getExamTakenDateWithExamId("E1"), std::nullopt);
  // Deleting a row that is already gone still returns true.
  EXPECT_TRUE(db().deleteExam(makeExam("E1")));

  // Absent values are stored as NULL and come back absent.
  QZExam bare;
  bare.examid = "E2";
  ASSERT_TRUE(db().insertExam(bare));
  const auto back = db().getExamWithExamId("E2").value();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->paperid, std::nullopt);
  EXPECT_EQ(back->endtime, std::nullopt);
  EXPECT_EQ(back->effecttime, std::nullopt);
  // An exam without examid is rejected.
  EXPECT_FALSE(db().insertExam(QZExam{}));  // no examid
}

TEST_F(QZDatabaseTest, EffecttimeTextsThroughTheTestColumn) {
  const char* cases[] = {"90", "0", "120", "abc", "", "45.5"};
  for (const char* text : cases) {
    // Re-inserting E1 each round succeeds, so an existing exam row is replaced. Empty and
    // non-numeric texts round-trip unchanged.
    ASSERT_TRUE(db().insertExam(makeExam("E1", 0.0, std::string(text))));
    EXPECT_EQ(db().getExamWithExamId("E1").value()->effecttime, text);
  }
}

TEST_F(QZDatabaseTest, QuestionsComeBackInNumericOrderWithTheirAnswers) {
  ASSERT_TRUE(db().insertExam(makeExam("E1")));
  EXPECT_TRUE(db().insertQuestions({}, "E1"));
  // Order is numeric (1, 2, 9, 10, 100), not textual (1, 10, 100, 2, 9). The sequence " 2" comes
  // back as "2".
  ASSERT_TRUE(db().insertQuestions({makeQuestion("q10", "10"), makeQuestion("q9", "9"), makeQuestion("q1", "1"),
                                    makeQuestion("q2", " 2", "text"), makeQuestion("q100", "100", "checkbox")},
                                   "E1"));
  ASSERT_TRUE(db().updateAnswer(std::string(R"({"A":"QQ=="})"), "q9", "E1"));
  ASSERT_TRUE(db().updateAnswer(std::string("{}"), "q1", "E1"));

  const auto questions = db().getQuestionsForExam("E1").value();
  std::vector<std::string> order;
  for (const auto& q : questions) order.push_back(q.testid.value_or("?") + "@" + q.sequence.value_or("?"));
  EXPECT_EQ(order, (std::vector<std::string>{"q1@1", "q2@2", "q9@9", "q10@10", "q100@100"}));
  EXPECT_EQ(questions[0].answer, "{}");
  EXPECT_EQ(questions[1].answer, std::nullopt);  // never answered
  EXPECT_EQ(questions[1].type, "text");
  EXPECT_EQ(questions[2].answer, R"({"A":"QQ=="})");
  EXPECT_EQ(questions[2].correct, "A");
  EXPECT_EQ(questions[2].score, "2.5");

  // nil (no answer yet) differs from "" (no such question).
  EXPECT_EQ(db().getAnswerForQuestion("q10", "E1"), std::nullopt);
  EXPECT_EQ(db().getAnswerForQuestion("q9", "E1"), R"({"A":"QQ=="})");
  EXPECT_EQ(db().getAnswerForQuestion("nope", "E1"), "");
  EXPECT_EQ(db().getAnswerForQuestion("q9", "E2"), "");
  EXPECT_TRUE(db().getQuestionsForExam("E2").value().empty());
}

TEST_F(QZDatabaseTest, DuplicateQuestionFailsButTheRestAreInserted) {
  ASSERT_TRUE(db().insertQuestions({makeQuestion("q1", "1")}, "E1"));
  ASSERT_TRUE(db().updateAnswer(std::string("kept"), "q1", "E1"));
  // The duplicate q1 makes the call return false, yet q2 and q3 are still inserted, giving 3 rows.
  // The existing q1 keeps its answer.
  EXPECT_FALSE(db().insertQuestions({makeQuestion("q2", "2"), makeQuestion("q1", "1"), makeQuestion("q3", "3")}, "E1"));
  EXPECT_EQ(db().getQuestionsForExam("E1").value().size(), 3u);
  EXPECT_EQ(db().getAnswerForQuestion("q1", "E1"), "kept");
  // The same question id in another exam is another row.
  EXPECT_TRUE(db().insertQuestions({makeQuestion("q1", "1")}, "E2"));
}

TEST_F(QZDatabaseTest, EnteringAnExamAgainWipesItsQuestionsAndAnswers) {
  ASSERT_TRUE(db().insertExam(makeExam("E1")));
  ASSERT_TRUE(db().insertExam(makeExam("E2")));
  ASSERT_TRUE(db().insertQuestions({makeQuestion("q1", "1"), makeQuestion("q2", "2")}, "E1"));
  ASSERT_TRUE(db().insertQuestions({makeQuestion("q1", "1")}, "E2"));
  ASSERT_TRUE(db().updateAnswer(std::string("a1"), "q1", "E1"));
  ASSERT_TRUE(db().updateAnswer(std::string("b1"), "q1", "E2"));
  ASSERT_TRUE(db().updateExamTakenTimeForExam("E1"));

  // Inserting E1 again clears its questions and answers and resets its taken time to 0.
  ASSERT_TRUE(db().insertExam(makeExam("E1")));
  EXPECT_TRUE(db().getQuestionsForExam("E1").value().empty());
  EXPECT_EQ(db().getAnswerForQuestion("q1", "E1"), "");
  EXPECT_EQ(db().getExamTakenDateWithExamId("E1"), platform::Date{0});
  // Other exams are untouched.
  EXPECT_EQ(db().getAnswerForQuestion("q1", "E2"), "b1");
  // Deleting the exam row alone keeps its questions.
  ASSERT_TRUE(db().deleteExam(makeExam("E2")));
  EXPECT_EQ(db().getQuestionsForExam("E2").value().size(), 1u);
}

TEST_F(QZDatabaseTest, EndedExamsBoundaryToTheSecond) {
  // 2592000 s is 30 days. An exam ended exactly 30 days ago is kept, one second more is purged,
  // and an exam without endtime is never purged.
  const double now = 1'765'000'000.0;
  struct Case {
    const char* id;
    std::optional<double> endtime;
    bool purged;
  } cases[] = {
      {"exactly-30-days", now - 2592000, false},
      {"one-second-more", now - 2592001, true},
      {"long-ago", 0.0, true},
      {"yesterday", now - 86400, false},
      {"future", now + 86400, false},
      {"no-endtime", std::nullopt, false},
  };
  for (const auto& c : cases) ASSERT_TRUE(db().insertExam(makeExam(c.id, c.endtime)));
  // The clock is cut to whole seconds, so now+0.999 gives the same set as now.
  for (const double at : {now, now + 0.999}) {  // fractions of the current second do not move the boundary
    clock().set(at);
    auto ended = db().getEndedExams().value();
    std::sort(ended.begin(), ended.end());
    std::vector<std::string> expected;
    for (const auto& c : cases)
      if (c.purged) expected.push_back(c.id);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ended, expected) << "now = " << at;
  }
  // One second later, the 30-day exam is 2592001 s old and is purged.
  clock().set(now + 1);
  const auto later = db().getEndedExams().value();
  EXPECT_NE(std::find(later.begin(), later.end(), "exactly-30-days"), later.end());
}

TEST_F(QZDatabaseTest, EachUserHasTheirOwnFile) {
  ASSERT_TRUE(db().insertExam(makeExam("E1")));
  ASSERT_TRUE(db().insertQuestions({makeQuestion("q1", "1")}, "E1"));
  ASSERT_TRUE(db().updateAnswer(std::string("zhang"), "q1", "E1"));

  // The new login gets its own file and its own version key, and it sees none of the first user's
  // exams.
  signIn("lisi");
  EXPECT_EQ(db().dbPath(), documents() / "lisi" / "Quizdeck.sqlite");
  EXPECT_EQ(prefs().doubleForKey("lisi_dbversion"), 1.0);
  EXPECT_EQ(db().getExamWithExamId("E1"), std::nullopt);
  ASSERT_TRUE(db().insertQuestions({makeQuestion("q1", "1")}, "E1"));
  ASSERT_TRUE(db().updateAnswer(std::string("li"), "q1", "E1"));

  // Signing out keeps the store where it was; the next user moves it.
  signIn(std::nullopt);
  EXPECT_EQ(db().getAnswerForQuestion("q1", "E1"), "li");
  signIn("zhangsan");
  EXPECT_EQ(db().getAnswerForQuestion("q1", "E1"), "zhang");
  EXPECT_TRUE(db().getExamWithExamId("E1").value());

  // A sign-on name cannot lead outside the documents directory.
  signIn("../../evil");
  ASSERT_TRUE(db().dbPath());
  EXPECT_EQ(db().dbPath()->parent_path().parent_path(), documents());
  EXPECT_TRUE(db().insertExam(makeExam("E9")));
}

TEST_F(QZDatabaseTest, AnswersSurviveARestart) {
  ASSERT_TRUE(db().insertExam(makeExam("E1")));
  ASSERT_TRUE(db().insertQuestions({makeQuestion("q1", "1")}, "E1"));
  ASSERT_TRUE(db().updateAnswer(std::string(R"({"1":"5pys"})"), "q1", "E1"));
  // Rebuilds the shared instance, which must reopen the same file.
  restart();
  EXPECT_EQ(QZDatabase::sharedInstence().getAnswerForQuestion("q1", "E1"), R"({"1":"5pys"})");
}

TEST_F(QZDatabaseTest, AnAnswerWithNoQuestionRowIsNotReportedAsStored) {
  ASSERT_TRUE(db().insertExam(makeExam("E1")));
  ASSERT_TRUE(db().insertQuestions({makeQuestion("q1", "1")}, "E1"));
  // E2 has an exam row but no question rows.
  ASSERT_TRUE(db().insertExam(makeExam("E2")));  // its questions were never inserted
  struct Case {
    const char* name;
    const char* question;
    const char* exam;
    bool stored;
  } cases[] = {
      {"known question", "q1", "E1", true},
      {"unknown question", "q9", "E1", false},
      {"exam without questions", "q1", "E2", false},
      {"exam never entered", "q1", "E9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log::LogCapture capture;
    // An update that matches no question row returns false and logs "was not stored".
    EXPECT_EQ(db().updateAnswer(std::string("{\"A\":\"QQ==\"}"), c.question, c.exam), c.stored);
    EXPECT_EQ(capture.contains("was not stored"), !c.stored);
  }
  EXPECT_EQ(db().getAnswerForQuestion("q1", "E1"), "{\"A\":\"QQ==\"}");
  EXPECT_EQ(db().getAnswerForQuestion("q1", "E2"), "");
}

TEST_F(QZDatabaseTest, WithoutAUsableFileEveryOperationFails) {
  // With no usable file, every write returns false and every read is not ok, with a non-empty
  // reason.
  auto expectAllFail = [&](const char* why) {
    SCOPED_TRACE(why);
    EXPECT_FALSE(db().insertExam(makeExam("E1")));
    EXPECT_FALSE(db().deleteExam(makeExam("E1")));
    EXPECT_FALSE(db().updateExamTakenTimeForExam("E1"));
    // Reads fail rather than look like an empty store.
    EXPECT_FALSE(db().getEndedExams().ok());
    EXPECT_FALSE(db().getExamTakenDateWithExamId("E1").ok());
    EXPECT_FALSE(db().getExamWithExamId("E1").ok());
    EXPECT_FALSE(db().insertQuestions({makeQuestion("q1", "1")}, "E1"));
    // An empty batch fails here, although with a usable file it returns true.
    EXPECT_FALSE(db().insertQuestions({}, "E1"));
    EXPECT_FALSE(db().updateAnswer(std::string("x"), "q1", "E1"));
    EXPECT_FALSE(db().getAnswerForQuestion("q1", "E1").ok());
    EXPECT_FALSE(db().getQuestionsForExam("E1").ok());
    EXPECT_FALSE(db().getQuestionsForExam("E1").reason().empty());
  };

  // A file where the user's directory should be: the directory cannot be made.
  std::ofstream(documents() / "wangwu") << "in the way";
  signIn("wangwu");
  // The path becomes nullopt instead of keeping the previous user's file.
  EXPECT_EQ(db().dbPath(), std::nullopt);  // not left at zhangsan's file
  expectAllFail("directory cannot be created");

  // The database file itself is unusable.
  signIn("zhaoliu");
  // The database path is replaced by a directory.
  fs::remove(*db().dbPath());
  fs::create_directory(*db().dbPath());
  expectAllFail("database path is a directory");

  // The file is there but is no database.
  signIn("sunqi");
  // 4096 bytes of 'x' are not a valid database header.
  std::ofstream(*db().dbPath(), std::ios::trunc) << std::string(4096, 'x');
  expectAllFail("file is not a database");
}

// This test installs its own platform with no signed-in user, outside the fixture.
TEST(QZDatabaseNoUserTest, NoSignedInUser) {
  platform::headless::HeadlessPlatform headless;
  headless.install();
  auto& db = QZDatabase::sharedInstence();
  EXPECT_EQ(db.dbPath(), std::nullopt);
  EXPECT_FALSE(db.insertExam(makeExam("E1")));
  EXPECT_FALSE(db.getAnswerForQuestion("q1", "E1").ok());
  EXPECT_FALSE(db.getQuestionsForExam("E1").ok());
  // With no user, nothing is created under documents.
  EXPECT_TRUE(fs::is_empty(headless.paths->documentsDir()) || !fs::exists(headless.paths->documentsDir()));
  // Signing in later brings the store up.
  QZUserManager::sharedInstence().setLogin(std::string("late"));
  EXPECT_TRUE(db.insertExam(makeExam("E1")));
  platform::uninstall();
}

}  // namespace
}  // namespace quizdeck
