/*
 * Keeps every queued request as an Operation and completes it only when a test calls answer().
 * answer() marks the operation finished at once but posts the callback to the main loop. That
 * posted task rechecks cancelled, so a cancel() made before the loop runs still suppresses the
 * callback.
 */
#include "platform/headless/ScriptedHttpQueue.h"

#include <utility>

#include "platform/Platform.h"

namespace quizdeck::platform::headless {

std::shared_ptr<HttpOperation> ScriptedHttpQueue::enqueue(HttpRequest request, Completion completion,
                                                          Failure failure) {
  auto op = std::make_shared<Operation>();
  op->request = std::move(request);
  op->completion = std::move(completion);
  op->failure = std::move(failure);
  operations.push_back(op);
  return op;
}

void ScriptedHttpQueue::cancelAll() {
  // Operations are only flagged; they stay in `operations`.
  for (auto& op : operations) op->cancel();
}

std::vector<std::shared_ptr<ScriptedHttpQueue::Operation>> ScriptedHttpQueue::pending() const {
  std::vector<std::shared_ptr<Operation>> out;
  for (const auto& op : operations) {
    if (op->isFinished()) continue;
    // While the network is off, held freezable requests are hidden, not dropped, and they reappear
    // once it is available again.
    if (op->request.freezable && !available_) continue;
    out.push_back(op);
  }
  return out;
}

std::vector<std::shared_ptr<ScriptedHttpQueue::Operation>> ScriptedHttpQueue::pendingTo(
    const std::string& prefix) const {
  std::vector<std::shared_ptr<Operation>> out;
  for (auto& op : pending()) {
    if (op->request.url.starts_with(prefix)) out.push_back(op);
  }
  return out;
}

bool ScriptedHttpQueue::answer(const std::string& url, int status, std::int64_t transportCode, std::string body,
                               std::string contentType) {
  for (auto& op : pending()) {
    // Only pending() is searched, so the oldest visible match wins and a held freezable request
    // cannot be answered by URL.
    if (op->request.url == url) return answer(op, status, transportCode, std::move(body), std::move(contentType));
  }
  return false;
}

bool ScriptedHttpQueue::answer(const std::shared_ptr<Operation>& operation, int status, std::int64_t transportCode,
                               std::string body, std::string contentType) {
  if (!operation || operation->isFinished()) return false;
  operation->finished = true;
  HttpResponse response;
  response.status = status;
  response.url = operation->request.url;
  // For status 0 the response carries only its status and URL.
  if (status > 0) {
    response.headers.emplace_back("Content-Type", std::move(contentType));
    response.json = http::decodeJsonContainer(body);
    response.text = std::move(body);
  }
  platform::mainLoop().post([operation, status, transportCode, response = std::move(response)] {
    if (operation->cancelled) return;
    if (status >= 200 && status < 400) {
      if (operation->completion) operation->completion(response);
      return;
    }
    HttpError error;
    // Example: status 404 gives code 404 with the response attached. Any status below 200,
    // including 0, uses transportCode and attaches no response.
    error.code = status >= 400 ? status : transportCode;
    error.description = http_error::description(error.code);
    if (status >= 400) error.response = response;
    if (operation->failure) operation->failure(error);
  });
  return true;
}

}  // namespace quizdeck::platform::headless
