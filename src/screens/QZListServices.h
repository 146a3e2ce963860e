#pragma once
// The exam service calls the two list screens make, gathered so that a
// screen can be given other ones (tests script the replies; the app uses the
// shared QZHTTPEngine). Each call has the contract of the QZHTTPEngine
// operation of the same name: callbacks optional, run on the main thread,
// exactly one of them per call; the returned operation may be null.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/QZExam.h"
#include "core/QZQuestion.h"
#include "core/QZResult.h"
#include "gateway/KELRequestError.h"
#include "platform/HttpQueue.h"

namespace quizdeck {

struct QZListServices {
  using Operation = std::shared_ptr<platform::HttpOperation>;
  using Failure = std::function<void(const KELRequestError&)>;

  std::function<Operation(int page, std::function<void(const std::vector<QZExam>&)> success, Failure failure)>
      getExamListAtPage;
  std::function<Operation(int page, std::function<void(const std::vector<QZResult>&)> success, Failure failure)>
      getResultListAtPage;
  std::function<Operation(const std::optional<std::string>& examId, const std::optional<std::string>& paperId,
                          const std::vector<QZQuestion>& questions, const std::optional<std::string>& objScore,
                          std::function<void(const std::string&)> success, Failure failure)>
      submitExam;

  // Every call forwarded to QZHTTPEngine::sharedInstence() (looked up at
  // call time, so a reset of the shared instances is followed).
  static QZListServices live();
};

}  // namespace quizdeck
