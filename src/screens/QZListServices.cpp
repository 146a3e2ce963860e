/*
 * Builds the live service set. Each of its three calls is a lambda that looks up
 * QZHTTPEngine::sharedInstence() when invoked, hands on its arguments and callbacks unchanged, and
 * returns the engine's operation.
 */
#include "screens/QZListServices.h"

#include "core/QZHTTPEngine.h"

namespace quizdeck {

QZListServices QZListServices::live() {
  // A default-made set holds empty functions; only the three assigned below can be called.
  QZListServices services;
  services.getExamListAtPage = [](int page, auto success, Failure failure) {
    return QZHTTPEngine::sharedInstence().getExamListAtPage(page, std::move(success), std::move(failure));
  };
  services.getResultListAtPage = [](int page, auto success, Failure failure) {
    return QZHTTPEngine::sharedInstence().getResultListAtPage(page, std::move(success), std::move(failure));
  };
  services.submitExam = [](const std::optional<std::string>& examId, const std::optional<std::string>& paperId,
                           const std::vector<QZQuestion>& questions, const std::optional<std::string>& objScore,
                           auto success, Failure failure) {
    return QZHTTPEngine::sharedInstence().submitExam(examId, paperId, questions, objScore, std::move(success),
                                                     std::move(failure));
  };
  return services;
}

}  // namespace quizdeck
