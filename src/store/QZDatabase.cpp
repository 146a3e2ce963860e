/*
 * Implements the per-user exam and question store on SQLite. Each public method wraps its work in
 * a Session that opens the shared connection and closes it when the scope ends, so no handle stays
 * open between calls. A null connection, or one that cannot be opened, turns yes/no methods into
 * false and queries into a Failure. Query methods step through rows until next() returns false,
 * then check failed() to tell the end of the rows from an error.
 */
#include "store/QZDatabase.h"
#include "store/UserSession.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "support/Log.h"
#include "support/Sqlite.h"
#include "support/Text.h"

namespace quizdeck {

using support::SqliteConnection;
using support::SqlValue;

namespace {

constexpr const char* kCreateExam =
    "create table if not exists exam (examid text primary key, paperid text, examname text, taketime integer, "
    "endtime integer, effecttime test)";
constexpr const char* kCreateQuestion =
    "create table if not exists question (testid text, examid text, sequence integer, type text, correct text, "
    "score text, answer text, updatetime integer, constraint testid_examid primary key (testid, examid))";

constexpr std::int64_t kPurgeWindowSeconds = 2592000;  // 30 days

// A function-local static: built on first use, then the same holder for the life of the process.
platform::SharedInstance<QZDatabase>& holder() {
  static platform::SharedInstance<QZDatabase> instance;
  return instance;
}

// The current time as whole seconds, truncated toward zero.
std::int64_t nowSeconds() { return static_cast<std::int64_t>(platform::clock().now()); }

// An absent optional becomes SQL NULL rather than an empty string, so NULL and "" stay distinct in
// stored rows.
SqlValue textValue(const std::optional<std::string>& text) {
  if (!text) return std::monostate{};
  return *text;
}

// Open for the length of one operation, closed on every way out.
class Session final {
 public:
  // A null connection or a failed open() leaves connection_ null. The destructor then closes
  // nothing, so close() only ever follows a successful open().
  explicit Session(SqliteConnection* connection)
      : connection_(connection && connection->open() ? connection : nullptr) {}
  ~Session() {
    if (connection_) connection_->close();
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  explicit operator bool() const { return connection_ != nullptr; }
  SqliteConnection* operator->() const { return connection_; }

 private:
  SqliteConnection* connection_;
};

// Why a session could not be opened on `connection`.
support::Failure notOpened(const SqliteConnection* connection) {
  // A null connection means initialize found no dbPath, since it only makes a connection when a
  // path exists.
  if (!connection) return {"no database: nobody is signed in or the user's directory is missing"};
  return {"cannot open the database: " + connection->lastError()};
}

support::Failure queryFailed(const SqliteConnection& connection) {
  return {"query failed: " + connection.lastError()};
}

}  // namespace

QZDatabase& QZDatabase::sharedInstence() {
  // A live session's store wins over the process-wide one, so callers get the signed-on user's
  // database whenever a UserSession exists.
  if (UserSession* session = UserSession::current()) return session->database();
  // The lambda builds the fallback store with new because the constructor is private and only this
  // member can reach it.
  return holder().get([] { return std::unique_ptr<QZDatabase>(new QZDatabase()); });
}

// setUp runs in the most-derived constructor body, so its initialize() call dispatches to
// QZDatabase::initialize. The connection and tables therefore exist before the login observer is
// registered.
QZDatabase::QZDatabase() { setUp(); }

QZDatabase::~QZDatabase() = default;

void QZDatabase::initialize() {
  OAKDatabaseManager::initialize();
  // The old connection is dropped before anything can fail, so a user without a path never keeps a
  // connection to another user's file.
  database_.reset();
  if (!dbPath()) return;
  database_ = std::make_unique<SqliteConnection>(*dbPath());
  {
    Session db(database_.get());
    // If the new file cannot be opened, the connection object is kept but no tables are made and
    // dbversion is not written. Each later operation tries to open it again.
    if (!db) return;
    db->executeUpdate(kCreateExam);
    db->executeUpdate(kCreateQuestion);
  }
  // Runs after the block, once the session has closed the file; the version is kept in the
  // preferences, not in the database.
  setDbversion(1.0);
}

bool QZDatabase::insertExam(const QZExam& exam) {
  if (!exam.examid) return false;
  Session db(database_.get());
  if (!db) return false;
  const std::string& examId = *exam.examid;
  // Entering an exam again starts it afresh: its old row and answers go.
  db->executeUpdate("delete from exam where examid = ?", {examId});
  db->executeUpdate("delete from question where examid = ?", {examId});
  SqlValue endtime = std::monostate{};
  // Truncated toward zero: an endtime of 12.9 s is stored as 12.
  if (exam.endtime) endtime = static_cast<std::int64_t>(exam.endtime->secondsSince1970);
  return db->executeUpdate("insert into exam(examid, paperid, examname, endtime, effecttime) values(?, ?, ?, ?, ?)",
                           {examId, textValue(exam.paperid), textValue(exam.examname), endtime,
                            textValue(exam.effecttime)});
}

bool QZDatabase::deleteExam(const QZExam& exam) {
  if (!exam.examid) return false;
  Session db(database_.get());
  if (!db) return false;
  return db->executeUpdate("delete from exam where examid = ?", {*exam.examid});
}

bool QZDatabase::updateExamTakenTimeForExam(const std::string& examId) {
  Session db(database_.get());
  if (!db) return false;
  // Unlike updateAnswer, this does not check changes(), so an unknown examid still reports
  // success.
  return db->executeUpdate("update exam set taketime=? where examid=?", {nowSeconds(), examId});
}

support::Result<std::vector<std::string>> QZDatabase::getEndedExams() {
  std::vector<std::string> ids;
  Session db(database_.get());
  if (!db) return notOpened(database_.get());
  // Example: with now at 3,000,000 s the bound is 408,000, so an endtime of 407,999 is returned
  // and 408,000 is not. A NULL endtime never satisfies the comparison.
  const auto bound = static_cast<std::int64_t>(platform::clock().now() - static_cast<double>(kPurgeWindowSeconds));
  auto rows = db->executeQuery("select * from exam where endtime<?", {bound});
  while (rows.next()) {
    if (auto id = rows.text("examid")) ids.push_back(std::move(*id));
  }
  if (rows.failed()) return queryFailed(*database_);
  return ids;
}

support::Result<std::optional<platform::Date>> QZDatabase::getExamTakenDateWithExamId(const std::string& examId) {
  Session db(database_.get());
  if (!db) return notOpened(database_.get());
  auto rows = db->executeQuery("select * from exam where examid=?", {examId});
  if (!rows.next()) {
    if (rows.failed()) return queryFailed(*database_);
    return std::optional<platform::Date>();
  }
  return std::optional<platform::Date>(platform::Date{static_cast<double>(rows.integer("taketime").value_or(0))});
}

support::Result<std::optional<QZExam>> QZDatabase::getExamWithExamId(const std::string& examId) {
  Session db(database_.get());
  if (!db) return notOpened(database_.get());
  auto rows = db->executeQuery("select * from exam where examid=?", {examId});
  if (!rows.next()) {
    if (rows.failed()) return queryFailed(*database_);
    return std::optional<QZExam>();
  }
  QZExam exam;
  exam.examid = rows.text("examid");
  exam.paperid = rows.text("paperid");
  exam.examname = rows.text("examname");
  if (auto end = rows.integer("endtime")) exam.endtime = platform::Date{static_cast<double>(*end)};
  exam.effecttime = rows.text("effecttime");
  return std::optional<QZExam>(std::move(exam));
}

bool QZDatabase::insertQuestions(const std::vector<QZQuestion>& questions, const std::string& examId) {
  Session db(database_.get());
  if (!db) return false;
  bool all = true;
  for (const auto& question : questions) {
    const bool inserted = db->executeUpdate(
        "insert into question(testid, examid, sequence, type, correct, score, updateTime) values(?, ?, ?, ?, ?, ?, ?)",
        {textValue(question.testid), examId, support::leadingInteger(question.sequence.value_or("")),
         textValue(question.type), textValue(question.correct), textValue(question.score), nowSeconds()});
    // The loop goes on after a failure: a duplicate (testid, examid) breaks the primary key and
    // only clears all.
    all = all && inserted;
  }
  return all;
}

bool QZDatabase::updateAnswer(const std::optional<std::string>& answer, const std::string& questionId,
                              const std::string& examId) {
  Session db(database_.get());
  if (!db) return false;
  if (!db->executeUpdate("update question set answer=?, updatetime=? where testid=? and examid=?",
                         {textValue(answer), nowSeconds(), questionId, examId})) {
    return false;
  }
  // No row: the exam's questions were never inserted, so the answer went
  // nowhere. That must not look like a saved answer.
  if (db->changes() == 0) {
    log::warn("answer of question {} in exam {} was not stored: no such question", questionId, examId);
    return false;
  }
  return true;
}

support::Result<std::optional<std::string>> QZDatabase::getAnswerForQuestion(const std::string& questionId,
                                                                            const std::string& examId) {
  Session db(database_.get());
  if (!db) return notOpened(database_.get());
  auto rows = db->executeQuery("select * from question where testid=? and examid=?", {questionId, examId});
  if (!rows.next()) {
    if (rows.failed()) return queryFailed(*database_);
    // No row gives an empty answer rather than none, so none means only a stored NULL.
    return std::optional<std::string>(std::string());
  }
  return rows.text("answer");
}

support::Result<std::vector<QZQuestion>> QZDatabase::getQuestionsForExam(const std::string& examId) {
  std::vector<QZQuestion> questions;
  Session db(database_.get());
  if (!db) return notOpened(database_.get());
  auto rows = db->executeQuery("select * from question where examid=? ORDER BY sequence ASC", {examId});
  while (rows.next()) {
    QZQuestion question;
    question.testid = rows.text("testid");
    // The integer column is turned back into decimal text; a NULL sequence reads as "0".
    question.sequence = std::to_string(static_cast<int>(rows.integer("sequence").value_or(0)));
    question.type = rows.text("type");
    question.score = rows.text("score");
    question.answer = rows.text("answer");
    question.correct = rows.text("correct");
    questions.push_back(std::move(question));
  }
  if (rows.failed()) return queryFailed(*database_);
  return questions;
}

}  // namespace quizdeck
