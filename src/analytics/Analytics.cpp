/*
 * Routes the static entry points to one shared Analytics object. At start, that object builds a
 * recorder, an envelope builder over the recorder, and a job over both, in that order, because
 * each later part holds references to the earlier ones. It then observes four application
 * lifecycle notifications and treats the start itself as a launch. Events and lifecycle changes
 * write to the recorder and then ask the job to prepare an upload. Each step that can throw runs
 * through guarded, so failures are only logged.
 */
#include "analytics/Analytics.h"

#include "analytics/AnalyticsEnvelope.h"
#include "analytics/AnalyticsJob.h"
#include "analytics/AnalyticsRecorder.h"
#include "core/ServerConfig.h"
#include "platform/ApplicationNotifications.h"
#include "platform/Events.h"
#include "platform/Platform.h"
#include "platform/SharedInstance.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

platform::SharedInstance<Analytics> shared;

// Every entry point runs its work through here: no analytics failure may
// reach the caller.
template <class Fn>
void guarded(const char* what, Fn&& fn) {
  // Only std::exception and its subclasses are caught here; the step name in the debug line tells
  // which entry point failed.
  try {
    fn();
  } catch (const std::exception& e) {
    log::debug("analytics {} failed: {}", what, e.what());
  }
}

}  // namespace

Analytics& Analytics::sharedInstence() { return shared.get(); }

Analytics::Analytics() = default;

Analytics::~Analytics() {
  // Observers exist only after start, and removing them needs the installed platform and its
  // notification center; when either is gone, the removal is skipped.
  if (isStarted() && platform::isInstalled() && platform::current().notificationCenter) {
    events::stopObserving(platform::notificationCenter(), this);
  }
  // The job goes first: it cancels its upload.
  job_.reset();
}

void Analytics::startWithAppKey(const std::string& appKey, const std::string& channel) {
  AnalyticsConfig config;
  config.appKey = appKey;
  config.channel = channel;
  // The primary and fallback hosts both get the current portal base, so the upload's two addresses
  // are the same.
  config.primaryHost = ServerConfig::current().portalBase;
  config.fallbackHost = ServerConfig::current().portalBase;
  startWithConfig(std::move(config));
}

void Analytics::startWithConfig(AnalyticsConfig config) {
  // The config is moved into start on the shared instance; a second call reaches start and returns
  // there because the job already exists.
  guarded("start", [&] { sharedInstence().start(std::move(config)); });
}

void Analytics::event(const std::string& name, const nlohmann::json& attributes) {
  guarded("event", [&] { sharedInstence().record(name, attributes); });
}

void Analytics::start(AnalyticsConfig config) {
  // isStarted() tests job_ alone, and job_ is assigned last below, so a partly built start still
  // counts as not started.
  if (isStarted()) return;
  recorder_ = std::make_unique<AnalyticsRecorder>(AnalyticsEnvelope::directory());
  envelope_ = std::make_unique<AnalyticsEnvelope>(config, *recorder_);
  job_ = std::make_unique<AnalyticsJob>(config, *recorder_, *envelope_);

  auto& center = platform::notificationCenter();
  // Each observer captures this; the destructor's stopObserving is what ends them.
  events::observe<events::ApplicationDidFinishLaunching>(center, this, [this](const auto&) { didFinishLaunching(); });
  events::observe<events::ApplicationWillEnterForeground>(center, this, [this](const auto&) { willEnterForeground(); });
  events::observe<events::ApplicationDidEnterBackground>(center, this, [this](const auto&) { didEnterBackground(); });
  events::observe<events::ApplicationWillTerminate>(center, this, [this](const auto&) { willTerminate(); });
  // The start is made at launch: it opens the first session.
  didFinishLaunching();
}

void Analytics::record(const std::string& name, const nlohmann::json& attributes) {
  if (!isStarted()) return;
  recorder_->event(name, attributes);
  // A recorded event asks the job with kind 1, while every lifecycle change passes 0.
  trigger(1);
}

void Analytics::trigger(int kind) {
  guarded("upload", [&] { job_->preparePerformJob(kind); });
}

void Analytics::didFinishLaunching() {
  if (!isStarted()) return;
  guarded("launch", [&] { recorder_->beginSession(); });
  trigger(0);
}

void Analytics::willEnterForeground() {
  if (!isStarted()) return;
  // The job's background flag changes before the session begins and before the trigger, so the
  // prepared upload sees the new state.
  job_->setInBackground(false);
  guarded("foreground", [&] { recorder_->beginSession(); });
  trigger(0);
}

void Analytics::didEnterBackground() {
  if (!isStarted()) return;
  job_->setInBackground(true);
  guarded("background", [&] { recorder_->endSession(); });
  trigger(0);
}

void Analytics::willTerminate() {
  if (!isStarted()) return;
  // Termination only marks the job and closes the session; no upload is prepared here.
  job_->setBeingTerminated(true);
  guarded("terminate", [&] { recorder_->endSession(); });
}

}  // namespace quizdeck
