#pragma once
// The upload worker: posts the envelope files one by one, oldest first, to
// the primary log address and then the fallback, on the subsystem's own
// operation queue, where it blocks on each request.
//
// It touches only the files and the transport on its own thread; everything
// that reads or writes the preferences (the attempt time, the counters, the
// reply's imprint) goes back to the main thread through the main loop's
// post(), in the order it happened. It stops at the first file that neither
// address accepted, which stays for a later job.

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analytics/AnalyticsTransport.h"

namespace quizdeck {
namespace platform {
class Clock;
class MainLoop;
}  // namespace platform

// What one job uploads, fixed on the main thread before the worker starts.
struct AnalyticsUpload {
  std::vector<std::filesystem::path> files;  // oldest first
  std::vector<std::string> addresses;        // full URLs, primary first
  AnalyticsTransport::Headers headers;       // all but "X-Analytics-UTC"
  int defcon = 0;                            // the back-off level at the start
};

class AnalyticsWorker final {
 public:
  // Called on the main thread, in the order the worker met them.
  struct Sink {
    std::function<void(double attemptTime)> attempted;
    // A reply that counts as delivered (the file is gone): its body.
    std::function<void(std::string reply, double spentMs)> delivered;
    std::function<void(double spentMs)> failed;
    std::function<void(bool allSent)> finished;
  };

  AnalyticsWorker(AnalyticsUpload upload, std::shared_ptr<AnalyticsTransport> transport,
                  std::shared_ptr<platform::MainLoop> loop, std::shared_ptr<platform::Clock> clock, Sink sink,
                  std::shared_ptr<std::atomic<bool>> cancelled);

  // Runs the whole upload on the calling thread, then posts `finished`.
  void run();

 private:
  bool sendFile(const std::filesystem::path& file, bool& dropAll);
  void postToMain(std::function<void()> fn);

  AnalyticsUpload upload_;
  std::shared_ptr<AnalyticsTransport> transport_;
  std::shared_ptr<platform::MainLoop> loop_;
  std::shared_ptr<platform::Clock> clock_;
  Sink sink_;
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

}  // namespace quizdeck
