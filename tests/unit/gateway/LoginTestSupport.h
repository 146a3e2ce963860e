#pragma once
// Stand-ins for the sign-on screen's tests: a request queue whose requests
// the test answers by hand.

#include <memory>
#include <string>
#include <vector>

#include "platform/HttpQueue.h"
#include "platform/Platform.h"

namespace quizdeck::testing {

class HandHttpQueue final : public platform::HttpQueue {
 public:
  class Operation final : public platform::HttpOperation {
   public:
    void cancel() override { cancelled = true; }
    bool isFinished() const override { return finished || cancelled; }
    bool isCancelled() const override { return cancelled; }
    const std::string& url() const override { return request.url; }

    platform::HttpRequest request;
    Completion completion;
    Failure failure;
    bool finished = false;
    bool cancelled = false;
  };

  std::shared_ptr<platform::HttpOperation> enqueue(platform::HttpRequest request, Completion completion,
                                                   Failure failure) override {
    auto op = std::make_shared<Operation>();
    op->request = std::move(request);
    op->completion = std::move(completion);
    op->failure = std::move(failure);
    operations.push_back(op);
    return op;
  }
  void setNetworkAvailable(bool available) override { available_ = available; }
  bool isNetworkAvailable() const override { return available_; }
  void setDefaultTimeout(double) override {}
  void cancelAll() override {
    for (auto& op : operations) op->cancel();
  }

  // The operations still waiting for an answer, oldest first.
  std::vector<std::shared_ptr<Operation>> pending() const {
    std::vector<std::shared_ptr<Operation>> out;
    for (const auto& op : operations) {
      if (!op->isFinished()) out.push_back(op);
    }
    return out;
  }
  // Answers the oldest pending request to `url` with an HTTP status (400 and
  // above fail, as the real queue does) or a transport failure (status 0).
  // Returns false when there is none.
  bool answer(const std::string& url, int status, std::int64_t transportCode = platform::http_error::kCannotConnectToHost) {
    for (auto& op : pending()) {
      if (op->request.url != url) continue;
      op->finished = true;
      auto self = op;
      platform::mainLoop().post([self, status, transportCode] {
        if (self->cancelled) return;
        if (status >= 200 && status < 400) {
          platform::HttpResponse response;
          response.status = status;
          response.url = self->request.url;
          if (self->completion) self->completion(response);
          return;
        }
        platform::HttpError error;
        if (status >= 400) {
          platform::HttpResponse response;
          response.status = status;
          response.url = self->request.url;
          error.code = status;
          error.description = "HTTP " + std::to_string(status);
          error.response = response;
        } else {
          error.code = transportCode;
          error.description = "Could not connect to the server.";
        }
        if (self->failure) self->failure(error);
      });
      return true;
    }
    return false;
  }

  std::vector<std::shared_ptr<Operation>> operations;

 private:
  bool available_ = true;
};

}  // namespace quizdeck::testing
