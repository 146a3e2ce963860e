#pragma once
// Starting an upload: makes the list of envelope files (dropping invalid ones
// and those over the cap of ten, with meta events), packs an envelope when
// there is none and something to say, and hands the list to the upload
// worker, which sends it through the platform's request queue. Main thread
// only.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "analytics/AnalyticsConfig.h"
#include "platform/HttpQueue.h"
#include "support/LifeGuard.h"

namespace quizdeck {

class AnalyticsEnvelope;
class AnalyticsRecorder;
class AnalyticsWorker;

class AnalyticsInternal final {
 public:
  static constexpr std::uintmax_t kMinFileBytes = 10;       // a file must be larger
  static constexpr std::uintmax_t kMaxFileBytes = 262144;   // ... and smaller
  static constexpr double kMaxFileAge = 1209601;            // seconds; older files go
  static constexpr std::size_t kMaxFiles = 10;

  // Everything passed in must outlive this object.
  AnalyticsInternal(AnalyticsConfig config, AnalyticsRecorder& recorder, AnalyticsEnvelope& envelope);
  ~AnalyticsInternal();
  AnalyticsInternal(const AnalyticsInternal&) = delete;
  AnalyticsInternal& operator=(const AnalyticsInternal&) = delete;

  // The valid envelope files, oldest first, after the validity rules and the
  // cap; packs an envelope first when there is none and data waits.
  std::vector<std::filesystem::path> prepareFileList();
  // Starts the worker with the prepared list. False (and `finished` is never
  // called) when there is nothing to send or nowhere to send it; else
  // `finished` runs on the main thread when the worker is done. Destroying
  // this object cancels an upload under way.
  bool beginPerformJob(std::function<void()> finished);

 private:
  platform::HttpHeaders headers() const;

  AnalyticsConfig config_;
  AnalyticsRecorder& recorder_;
  AnalyticsEnvelope& envelope_;
  std::shared_ptr<AnalyticsWorker> worker_;
  support::LifeGuard alive_;
};

}  // namespace quizdeck
