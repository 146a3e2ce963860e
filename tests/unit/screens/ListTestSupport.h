#pragma once
// Shared pieces of the list screens' tests: exam services whose replies a
// test scripts (delivered later on the main loop, as from the network), and
// a signed-in user with the default theme.

#include <deque>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/QZUserManager.h"
#include "platform/headless/ScriptedHttpQueue.h"
#include "screens/QZListServices.h"
#include "testing/HeadlessTest.h"
#include "uikit/OAKPullRefreshTableView.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck::testing {

class ScriptedListServices {
 public:
  template <class T>
  using Reply = std::variant<std::vector<T>, KELRequestError>;
  struct Submission {
    std::optional<std::string> examId;
    std::optional<std::string> paperId;
    std::size_t questionCount;
    std::optional<std::string> objScore;
  };

  // Replies in order; when the queue is empty, `examList` / `resultPage` is
  // the answer to every call.
  std::deque<Reply<QZExam>> examReplies;
  std::vector<QZExam> examList;
  std::deque<Reply<QZResult>> resultReplies;
  // Submission outcome: none accepts, otherwise this failure.
  std::optional<KELRequestError> submitFailure;

  std::vector<int> examPages;
  std::vector<int> resultPages;
  std::vector<Submission> submissions;

  QZListServices services() {
    QZListServices s;
    s.getExamListAtPage = [this](int page, auto success, auto failure) -> QZListServices::Operation {
      examPages.push_back(page);
      Reply<QZExam> reply = examList;
      if (!examReplies.empty()) {
        reply = examReplies.front();
        examReplies.pop_front();
      }
      deliver(reply, success, failure);
      return nullptr;
    };
    s.getResultListAtPage = [this](int page, auto success, auto failure) -> QZListServices::Operation {
      resultPages.push_back(page);
      Reply<QZResult> reply = std::vector<QZResult>{};
      if (!resultReplies.empty()) {
        reply = resultReplies.front();
        resultReplies.pop_front();
      }
      deliver(reply, success, failure);
      return nullptr;
    };
    s.submitExam = [this](const auto& examId, const auto& paperId, const auto& questions, const auto& objScore,
                          auto success, auto failure) -> QZListServices::Operation {
      submissions.push_back({examId, paperId, questions.size(), objScore});
      auto outcome = submitFailure;
      platform::mainLoop().post([outcome, success, failure] {
        if (outcome) failure(*outcome);
        else success("success");
      });
      return nullptr;
    };
    return s;
  }

 private:
  template <class T, class S, class F>
  static void deliver(const Reply<T>& reply, S success, F failure) {
    platform::mainLoop().post([reply, success, failure] {
      if (auto* list = std::get_if<std::vector<T>>(&reply)) success(*list);
      else failure(std::get<KELRequestError>(reply));
    });
  }
};

// A signed-in user ("zhangsan", device "THIS-DEVICE") with the default theme.
class ListScreenTest : public HeadlessTest {
 protected:
  static constexpr const char* kThisDevice = "THIS-DEVICE";
  void SetUp() override {
    // Screens the lists open (the exam's entry screen) ask the services
    // through the request queue; nothing answers them here.
    platform().httpQueue = queue;
    HeadlessTest::SetUp();
    OAKThemeManager::sharedInstence().useTheme("ThemeDefault", 0);
    QZUserManager::sharedInstence().setLogin(std::string("zhangsan"));
    QZUserManager::sharedInstence().setUserId(std::string("u1"));
    QZUserManager::sharedInstence().setUDID(kThisDevice);
  }
  ScriptedListServices scripted;
  std::shared_ptr<platform::headless::ScriptedHttpQueue> queue = std::make_shared<platform::headless::ScriptedHttpQueue>();
};

// The hint shown over a table, none while it is hidden.
inline std::optional<std::string> hintOf(const OAKPullRefreshTableView& table) {
  if (table.hintHidden()) return std::nullopt;
  return table.hintText();
}

inline KELRequestError networkError() { return {requestcode::kNetwork, kNetworkErrorMessage}; }

}  // namespace quizdeck::testing
