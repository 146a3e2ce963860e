#pragma once
// QZDatabase: the device-local store of the exams the signed-in user has
// entered on this device, and of each such exam's questions with every
// answer given so far. It keeps what must survive leaving the question
// screen, a crash or a restart: when the exam was entered (the basis of the
// countdown) and the answers.
//
// Schema (created on every initialize(), names and declared types exactly as
// stored files expect, the column type "test" included):
//   exam(examid text primary key, paperid, examname, taketime integer,
//        endtime integer, effecttime test)
//   question(testid, examid, sequence integer, type, correct, score, answer,
//            updatetime integer, primary key (testid, examid))
// Times are whole seconds since 1970 (the clock's time truncated toward
// zero). There is no foreign key: deleting an exam leaves its questions.
//
// Every operation opens the connection, runs its statements (each committed
// on its own, no transaction around them) and closes it again; the store
// keeps no cache. When the file cannot be opened, or there is no signed-in
// user, yes/no operations return false and queries return a failure
// (support::Result) without running anything; a query whose statement fails
// is a failure too. An empty list or an absent row is a success. A true result of updateAnswer means
// the answer is on disk: the connection syncs every commit in full.
//
// The signed-on user's store is owned by their UserSession; main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/QZExam.h"
#include "core/QZQuestion.h"
#include "platform/Preferences.h"
#include "store/OAKDatabaseManager.h"
#include "support/Result.h"

namespace quizdeck {

namespace support {
class SqliteConnection;
}

class QZDatabase final : public OAKDatabaseManager {
 public:
  // The living UserSession's store; without one (tools, tests that sign on
  // through the profile store alone) a process-wide store that follows the
  // login.
  static QZDatabase& sharedInstence();
  ~QZDatabase() override;

  // Records `exam` as entered: removes any earlier row of the exam and all
  // its questions (and so its answers), then inserts examid, paperid,
  // examname, endtime (whole seconds; NULL when absent) and effecttime.
  // The result is that of the insert; false without an examid.
  bool insertExam(const QZExam& exam);
  // Removes the exam's row (its questions stay). true also when no row matched.
  bool deleteExam(const QZExam& exam);
  // Sets the exam's taketime to now. true also when no row matched.
  bool updateExamTakenTimeForExam(const std::string& examId);
  // The ids of exams whose end time lies strictly more than 30 days
  // (2,592,000 s) before now, in the order SQLite returns them; empty when
  // none.
  support::Result<std::vector<std::string>> getEndedExams();
  // When the exam was entered: none when it has no row; the date of second
  // 0 when its row has no taketime yet.
  support::Result<std::optional<platform::Date>> getExamTakenDateWithExamId(const std::string& examId);
  // The stored exam (examid, paperid, examname, endtime, effecttime; not the
  // take time), or none when it has no row.
  support::Result<std::optional<QZExam>> getExamWithExamId(const std::string& examId);
  // Inserts each question (testid, sequence as an integer, type, correct,
  // score, updatetime now). A failed insert (a question already stored)
  // makes the result false but does not stop the others; an empty list
  // gives true.
  bool insertQuestions(const std::vector<QZQuestion>& questions, const std::string& examId);
  // Stores the answer (none stores NULL) and updatetime now; true once it is
  // durably on disk. False (and a log line) when no question row matched:
  // the answer was stored nowhere, and a caller must not show it as saved.
  bool updateAnswer(const std::optional<std::string>& answer, const std::string& questionId,
                    const std::string& examId);
  // The stored answer: "" when there is no such question, none when the
  // question has no answer yet (NULL).
  support::Result<std::optional<std::string>> getAnswerForQuestion(const std::string& questionId,
                                                                   const std::string& examId);
  // The exam's questions in ascending numeric sequence (10 after 9), with
  // testid, sequence (decimal text), type, score, answer (none when NULL) and
  // correct; empty when none.
  support::Result<std::vector<QZQuestion>> getQuestionsForExam(const std::string& examId);

  // The connection to dbPath (closed between operations); null when there is
  // no database file.
  support::SqliteConnection* database() const { return database_.get(); }

 protected:
  // Base initialize, then a new connection to dbPath, the two tables, and
  // dbversion 1.0.
  void initialize() override;

 private:
  friend class UserSession;
  QZDatabase();

  std::unique_ptr<support::SqliteConnection> database_;
};

}  // namespace quizdeck
