#pragma once
// The upload worker: posts the envelope files one by one, oldest first, to
// the primary log address and then the fallback, through the platform's
// request queue like every other request of the application.
//
// It lives on the main thread: each reply arrives there and the next request
// goes out from it, so the attempt time, the counters and the reply's
// imprint are handled in the order they happened. It stops at the first file
// that neither address accepted, which stays for a later job; under the
// vendor's back-off a failing primary address gives up every pending file.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/HttpQueue.h"

namespace quizdeck {

// What one job uploads, fixed before the worker starts.
struct AnalyticsUpload {
  std::vector<std::filesystem::path> files;  // oldest first
  std::vector<std::string> addresses;        // full URLs, primary first
  platform::HttpHeaders headers;             // all but "X-Analytics-UTC"
  int defcon = 0;                            // the back-off level at the start
};

class AnalyticsWorker final : public std::enable_shared_from_this<AnalyticsWorker> {
 public:
  static constexpr double kTimeoutSeconds = 30;

  // Called on the main thread, in the order things happened.
  struct Sink {
    std::function<void(double attemptTime)> attempted;
    // A reply that counts as delivered (the file is gone): its body.
    std::function<void(std::string reply, double spentMs)> delivered;
    std::function<void(double spentMs)> failed;
    std::function<void(bool allSent)> finished;
  };

  AnalyticsWorker(AnalyticsUpload upload, Sink sink);
  AnalyticsWorker(const AnalyticsWorker&) = delete;
  AnalyticsWorker& operator=(const AnalyticsWorker&) = delete;

  // Sends the first file and returns; the rest follows from the replies.
  // Keep the worker alive (it keeps itself while a request is out).
  // Main thread.
  void start();
  // Cancels the request in flight; no callback of the sink runs afterwards.
  void cancel();

 private:
  void sendCurrentFile();
  void post(std::size_t address);
  void answered(std::size_t address, double start, const platform::HttpResponse* response,
                const platform::HttpError* error);
  void nextFile();
  void stop(bool allSent);

  AnalyticsUpload upload_;
  Sink sink_;
  std::string bytes_;  // the file being sent
  std::shared_ptr<platform::HttpOperation> inFlight_;
  bool cancelled_ = false;
};

}  // namespace quizdeck
