#pragma once
// Usage analytics: started once at launch, it then records sessions (from
// the application's launch, foreground and background notifications) and the
// events the application reports, packs them into envelope files and uploads
// them on its own.
//
// Nothing in the client waits on it and none of its failures reach the user:
// every operation returns at once, and errors are only logged. Before
// startWithAppKey() the operations do nothing. Main thread only.
//
//   Analytics::startWithAppKey("5a0c1f9e3d7b2e4c8a6f0d13", "web");   // AppDelegate
//   Analytics::event(Analytics::kEventSignOn);                        // anywhere

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "analytics/AnalyticsConfig.h"

namespace quizdeck {

class AnalyticsEnvelope;
class AnalyticsJob;
class AnalyticsRecorder;

class Analytics final {
 public:
  static constexpr const char* kEventSignOn = "sign_on";
  static constexpr const char* kEventExamStarted = "exam_started";
  static constexpr const char* kEventAnswersSubmitted = "answers_submitted";

  static Analytics& sharedInstence();

  // Starts with the key and channel; the log addresses default to the
  // server configuration's portal base (the sandbox unless the shell moved
  // it). A second start is ignored.
  static void startWithAppKey(const std::string& appKey, const std::string& channel);
  // Starts with a full configuration. Uploads go through the installed
  // platform's request queue.
  static void startWithConfig(AnalyticsConfig config);
  // Records an application event (attributes: a JSON object or null).
  static void event(const std::string& name, const nlohmann::json& attributes = nullptr);

  Analytics();
  ~Analytics();
  Analytics(const Analytics&) = delete;
  Analytics& operator=(const Analytics&) = delete;

  bool isStarted() const { return job_ != nullptr; }
  // The running parts, for tests and diagnostics; null before the start.
  AnalyticsJob* job() { return job_.get(); }
  AnalyticsEnvelope* envelope() { return envelope_.get(); }
  AnalyticsRecorder* recorder() { return recorder_.get(); }

  // The lifecycle, as the notifications deliver it.
  void didFinishLaunching();
  void willEnterForeground();
  void didEnterBackground();
  void willTerminate();

 private:
  void start(AnalyticsConfig config);
  void record(const std::string& name, const nlohmann::json& attributes);
  void trigger(int kind);

  std::unique_ptr<AnalyticsRecorder> recorder_;
  std::unique_ptr<AnalyticsEnvelope> envelope_;
  std::unique_ptr<AnalyticsJob> job_;
};

}  // namespace quizdeck
