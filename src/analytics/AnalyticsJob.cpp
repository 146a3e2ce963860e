/*
 * Decides for one trigger whether an upload may start, and starts it through the internal object.
 * preparePerformJob checks these in order: no job running and a session begun, the back-off wait
 * since the last attempt, termination, reachability, then the report policy. Only when all pass is
 * jobRunning_ set and the internal object asked to begin; the flag is cleared again by the
 * finished callback, or at once when nothing starts.
 */
#include "analytics/AnalyticsJob.h"

#include "analytics/AnalyticsPayloadBuild.h"
#include "analytics/AnalyticsRecorder.h"
#include "platform/Platform.h"
#include "platform/Reachability.h"
#include "support/Log.h"

namespace quizdeck {

AnalyticsJob::AnalyticsJob(AnalyticsConfig config, AnalyticsRecorder& recorder, AnalyticsEnvelope& envelope)
    : config_(config), recorder_(recorder), internal_(config, recorder, envelope) {}

bool AnalyticsJob::policyAllows(int kind, double since) const {
  switch (config_.reportPolicy) {
    case 0:
      // Policy 0 passes after more than 15 seconds, or when the stored time is later than now.
      return since > 15 || since < 0;
    case 6:
      return since > config_.sendInterval || inBackground_;
    case 8:
      return inBackground_ || since > 93600 || since < 0;
    default:  // 1, and policies this client does not use
      return kind == 0;
  }
}

bool AnalyticsJob::preparePerformJob(int kind) {
  if (jobRunning_ || !recorder_.hasSession()) return false;
  const double now = platform::clock().now();
  const double since = now - platform::preferences().doubleForKey("lastPostInterval").value_or(0);
  const int level = AnalyticsPayloadBuild::defcon();
  // With no stored time, since equals now and passes. For example, at level 2 with the last
  // attempt 10000 seconds ago, 10000 < 28800, so the upload is refused.
  if (since > 0 && since < kDefconWait[level]) return false;
  if (beingTerminated_) {
    log::debug("check commit job=NO due to appbekilling");
    return false;
  }
  const auto& reachability = platform::current().reachability;
  if (reachability && !reachability->isReachable()) {
    log::debug("check commit job=NO due to no network");
    return false;
  }
  if (!policyAllows(kind, since)) return false;
  jobRunning_ = true;
  // The job's end arrives through the internal object, which lives and dies
  // with this job.
  if (!internal_.beginPerformJob([this] { jobRunning_ = false; })) {
    jobRunning_ = false;
    return false;
  }
  return true;
}

}  // namespace quizdeck
