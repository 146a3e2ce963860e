/*
 * Picks an exam's questions: the database's stored rows when there are any, otherwise the
 * package's, flagged fromPackage. A read failure of either source is returned with a prefix naming
 * that source.
 */
#include "store/ExamQuestions.h"

#include "store/QZDatabase.h"
#include "store/QZFileManager.h"

namespace quizdeck {

support::Result<ExamQuestions> examQuestions(QZDatabase& database, const QZFileManager& files, const QZExam& exam) {
  auto stored = database.getQuestionsForExam(exam.examid.value_or(""));
  if (!stored) return support::Failure{"stored questions: " + stored.reason()};
  if (!stored->empty()) return ExamQuestions{std::move(stored).value(), false};
  auto packaged = files.questionsForExamWithExamId(exam.examid, exam.paperid);
  if (!packaged) return support::Failure{"package questions: " + packaged.reason()};
  // No package for the exam gives an empty list with fromPackage false.
  if (!packaged.value()) return ExamQuestions{};
  return ExamQuestions{std::move(*std::move(packaged).value()), true};
}

}  // namespace quizdeck
