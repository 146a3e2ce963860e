// A process killed at any moment keeps every answer whose save returned YES.
//
// A child process saves answers in a loop and reports each confirmed save
// through a pipe; the parent kills it with SIGKILL at a random moment, then
// checks the file: every confirmed answer (or a later one of the same
// question) is there and the database passes its integrity check.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <random>
#include <thread>

#include "core/QZUserManager.h"
#include "store/QZDatabase.h"
#include "support/Sqlite.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

constexpr int kQuestions = 7;
constexpr int kRounds = 50;

std::string questionId(std::int64_t n) { return "q" + std::to_string(n % kQuestions); }
std::string answerText(std::int64_t n) { return "{\"A\":\"" + std::to_string(n) + "\"}"; }
std::int64_t answerNumber(const std::string& answer) {
  const auto colon = answer.find(":\"");
  return colon == std::string::npos ? -1 : std::stoll(answer.substr(colon + 2));
}

class QZDatabaseCrashTest : public testing::HeadlessTest {};

[[noreturn]] void saveForever(int fd, std::int64_t first) {
  auto& db = QZDatabase::sharedInstence();
  for (std::int64_t n = first;; ++n) {
    if (db.updateAnswer(answerText(n), questionId(n), "E1")) {
      if (::write(fd, &n, sizeof n) != static_cast<ssize_t>(sizeof n)) ::_exit(3);
    } else {
      ::_exit(2);
    }
  }
}

TEST_F(QZDatabaseCrashTest, ConfirmedAnswersSurviveSigkill) {
  QZUserManager::sharedInstence().setLogin(std::string("crash"));
  auto& db = QZDatabase::sharedInstence();
  QZExam exam;
  exam.examid = "E1";
  ASSERT_TRUE(db.insertExam(exam));
  std::vector<QZQuestion> questions;
  for (int i = 0; i < kQuestions; ++i) {
    QZQuestion q;
    q.testid = "q" + std::to_string(i);
    q.sequence = std::to_string(i + 1);
    questions.push_back(q);
  }
  ASSERT_TRUE(db.insertQuestions(questions, "E1"));

  // How long one save takes here, so that kills land inside saves.
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(db.updateAnswer(std::string("{}"), "q0", "E1"));
  const auto saveMicros = std::max<long>(
      1, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                               std::chrono::steady_clock::now() - started).count() / 3));

  const auto seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed) + ", one save " + std::to_string(saveMicros) + " us");
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> savesBeforeKill(0, 2);
  std::uniform_int_distribution<long> delayMicros(0, saveMicros);

  std::map<std::string, std::int64_t> confirmed;  // question → newest confirmed save
  std::int64_t next = 0;
  int killedWhileSaving = 0;
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      saveForever(fds[1], next);
    }
    ::close(fds[1]);
    // Let the child confirm a few saves, then kill it somewhere inside the
    // next one (or between two).
    std::int64_t n = 0;
    std::int64_t saves = 0;
    for (int wanted = savesBeforeKill(random); saves < wanted; ++saves) {
      if (::read(fds[0], &n, sizeof n) != static_cast<ssize_t>(sizeof n)) break;
      confirmed[questionId(n)] = n;
      next = n + 1;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped on its own: status " << status;

    while (::read(fds[0], &n, sizeof n) == static_cast<ssize_t>(sizeof n)) {
      confirmed[questionId(n)] = n;
      next = n + 1;
      ++saves;
    }
    ::close(fds[0]);
    if (saves > 0) ++killedWhileSaving;

    // Every confirmed answer is there, or a newer one of the same question
    // that was written but not yet reported when the child died.
    for (const auto& [question, number] : confirmed) {
      const auto read = db.getAnswerForQuestion(question, "E1");
      ASSERT_TRUE(read.ok()) << read.reason();
      const auto& stored = read.value();
      ASSERT_TRUE(stored) << "round " << round << ": " << question << " lost its answer";
      EXPECT_GE(answerNumber(*stored), number) << "round " << round << ": " << question;
    }
    next += kQuestions;  // never reuse a number a dead child may have written
  }
  EXPECT_GT(killedWhileSaving, kRounds / 3) << "the child rarely got to save before the kill";
  EXPECT_GE(confirmed.size(), 2u);

  support::SqliteConnection raw(*db.dbPath());
  ASSERT_TRUE(raw.open(support::SqliteConnection::Mode::readOnly));
  auto check = raw.executeQuery("PRAGMA integrity_check");
  ASSERT_TRUE(check.next());
  EXPECT_EQ(check.text("integrity_check"), "ok");
}

}  // namespace
}  // namespace quizdeck
