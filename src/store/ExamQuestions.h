#pragma once
// The questions of one exam as this device holds them, read the one way the
// question pager and the exam list both need: the database's (with every
// answer given so far) when it holds any, else the paper package's (none
// answered yet). Main thread only.

#include <vector>

#include "core/QZExam.h"
#include "core/QZQuestion.h"
#include "support/Result.h"

namespace quizdeck {

class QZDatabase;
class QZFileManager;

struct ExamQuestions {
  std::vector<QZQuestion> questions;
  // true when they came from the package: the database holds none of them.
  bool fromPackage = false;
};

// A failure when the database cannot be read, or when it holds no question
// of the exam and the package cannot be read: then the stored answers are
// unknown, and a caller must neither show the questions as unanswered nor
// submit them. No package and no stored question is an empty list.
support::Result<ExamQuestions> examQuestions(QZDatabase& database, const QZFileManager& files, const QZExam& exam);

}  // namespace quizdeck
