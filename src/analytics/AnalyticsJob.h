#pragma once
// The upload job: decides whether an upload may run now and starts it.
//
// preparePerformJob(kind) is called with kind 1 after an event was recorded
// and kind 0 on application-level triggers (launch, foreground, background).
// An upload starts only when no job runs, a session was begun, the vendor's
// back-off level allows it ("anDefcon" 1, 2, 3: 4, 8, 24 hours since
// "lastPostInterval"), the application is not being terminated, the network
// is there and the report policy agrees. Main thread only.

#include <memory>

#include "analytics/AnalyticsConfig.h"
#include "analytics/AnalyticsInternal.h"

namespace quizdeck {

class AnalyticsJob final {
 public:
  static constexpr double kDefconWait[4] = {0, 14400, 28800, 86400};

  // Everything passed in must outlive the job.
  AnalyticsJob(AnalyticsConfig config, AnalyticsRecorder& recorder, AnalyticsEnvelope& envelope);

  // Starts an upload when the rules allow it; true when one started.
  bool preparePerformJob(int kind);
  bool jobRunning() const { return jobRunning_; }

  void setInBackground(bool background) { inBackground_ = background; }
  void setBeingTerminated(bool terminating) { beingTerminated_ = terminating; }

 private:
  bool policyAllows(int kind, double sinceLastAttempt) const;

  AnalyticsConfig config_;
  AnalyticsRecorder& recorder_;
  AnalyticsInternal internal_;
  bool jobRunning_ = false;
  bool inBackground_ = false;
  bool beingTerminated_ = false;
};

}  // namespace quizdeck
