#pragma once
// A request queue whose requests the test answers: nothing goes over the
// network. It keeps the port's contract so the code under test meets what
// the libcurl queue would give it:
//   - enqueue() returns the operation at once; callbacks run only later, on
//     the main loop, and never after cancel();
//   - a status from 200 to 399 completes with the body (decoded as JSON when
//     it is a JSON object or array); 400 and above fail with the status as
//     code and the response attached; status 0 is a transport failure;
//   - failures carry the Chinese description of their code;
//   - freezable requests are held while the network is unavailable and show
//     up as pending when it returns.
// Test thread only (the queue is never touched from another thread).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/HttpQueue.h"

namespace quizdeck::platform::headless {

class ScriptedHttpQueue final : public HttpQueue {
 public:
  class Operation final : public HttpOperation {
   public:
    void cancel() override { cancelled = true; }
    bool isFinished() const override { return finished || cancelled; }
    bool isCancelled() const override { return cancelled; }
    const std::string& url() const override { return request.url; }

    HttpRequest request;
    Completion completion;
    Failure failure;
    bool finished = false;
    bool cancelled = false;
  };

  std::shared_ptr<HttpOperation> enqueue(HttpRequest request, Completion completion, Failure failure) override;
  void setNetworkAvailable(bool available) override { available_ = available; }
  bool isNetworkAvailable() const override { return available_; }
  void setDefaultTimeout(double) override {}
  void cancelAll() override;

  // The operations waiting for an answer, oldest first (held freezable ones
  // only while the network is available).
  std::vector<std::shared_ptr<Operation>> pending() const;
  // The pending operations whose address starts with `prefix`.
  std::vector<std::shared_ptr<Operation>> pendingTo(const std::string& prefix) const;
  // Answers the oldest pending request to exactly `url` (see the header
  // comment for `status`; `transportCode` is the failure's code when status
  // is 0). false when there is none.
  bool answer(const std::string& url, int status, std::int64_t transportCode = http_error::kCannotConnectToHost,
              std::string body = {}, std::string contentType = "application/json");
  // Answers that operation in the same way; false when it already ended.
  bool answer(const std::shared_ptr<Operation>& operation, int status,
              std::int64_t transportCode = http_error::kCannotConnectToHost, std::string body = {},
              std::string contentType = "application/json");

  // Every operation ever queued, oldest first.
  std::vector<std::shared_ptr<Operation>> operations;

 private:
  bool available_ = true;
};

}  // namespace quizdeck::platform::headless
