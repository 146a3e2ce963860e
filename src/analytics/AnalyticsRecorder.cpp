/*
 * Keeps the recording in four JSON arrays plus the open session, and rewrites the whole cache file
 * through save() after every change, so the file mirrors memory. The constructor reloads those
 * arrays, taking only members that are arrays, and turns a session left open into an ended one.
 * beginSession and endSession move a session from open_ into sessions_. body() exposes the arrays
 * for packing, and discardData or clearPacked empties them afterwards.
 */
#include "analytics/AnalyticsRecorder.h"

#include <cmath>
#include <system_error>

#include <spdlog/fmt/fmt.h>

#include "platform/Platform.h"
#include "support/FileUtil.h"
#include "support/JsonReader.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

constexpr const char* kCacheFile = "analyticsCache.json";
// The cache holds at most a few envelopes' worth; a larger file is not ours.
constexpr std::size_t kMaxCacheBytes = 16u * 1024 * 1024;

// A missing member, a non-array member or a non-object document all give an empty array, so one
// damaged member does not lose the others.
nlohmann::json arrayMember(const nlohmann::json& object, const char* name) {
  if (object.is_object() && object.contains(name) && object[name].is_array()) return object[name];
  return nlohmann::json::array();
}

}  // namespace

AnalyticsRecorder::AnalyticsRecorder(std::filesystem::path directory)
    : file_(directory / kCacheFile) {
  std::error_code ec;
  // The error is ignored; if the directory still does not exist, nothing is read and later saves
  // fail with only a log line.
  std::filesystem::create_directories(directory, ec);
  const auto text = support::readFile(file_, kMaxCacheBytes);
  // No text leaves every array empty.
  if (!text) return;
  const auto cached = support::JsonReader::parse(*text);
  if (!cached.is_object()) {
    log::debug("analytics cache unreadable, starting empty");
    return;
  }
  sessions_ = arrayMember(cached, "sessions");
  events_ = arrayMember(cached, "ekv");
  errors_ = arrayMember(cached, "error");
  meta_ = arrayMember(cached, "ve_meta");
  // A session left open by a crash counts as ended at its last known time.
  if (cached.contains("open") && cached["open"].is_object()) {
    // The session ends at its own start time with duration 0, so start_time 5000 gives end_time
    // 5000. A missing start_time gives 0.
    auto open = cached["open"];
    const auto start = open.value("start_time", std::int64_t{0});
    open["end_time"] = start;
    open["duration"] = 0;
    // open_ stays null, so the reloaded session is not reopened and the next beginSession starts a
    // fresh one.
    sessions_.push_back(open);
  }
}

std::int64_t AnalyticsRecorder::nowMs() {
  return static_cast<std::int64_t>(std::floor(platform::clock().now() * 1000.0));
}

void AnalyticsRecorder::beginSession() {
  // Set even when a session is already open, because hasSession() reports a begin in this run and
  // not an open session.
  sessionBegun_ = true;
  if (!open_.is_null()) return;
  const auto start = nowMs();
  // The id combines the start in milliseconds with a counter that restarts at 0 each run, for
  // example "5000-1".
  open_ = {{"id", fmt::format("{}-{}", start, ++sessionSequence_)},
           {"start_time", start},
           {"pages", nlohmann::json::array()},
           {"locations", nlohmann::json::array()}};
  save();
}

void AnalyticsRecorder::endSession() {
  if (open_.is_null()) return;
  const auto end = nowMs();
  const auto start = open_.value("start_time", end);
  open_["end_time"] = end;
  // When the clock reads no later than the start, the duration is 0 instead of negative.
  open_["duration"] = end > start ? end - start : 0;
  sessions_.push_back(std::move(open_));
  // The explicit null is what marks "no open session" for beginSession, endSession and save.
  open_ = nullptr;
  save();
}

void AnalyticsRecorder::event(const std::string& name, const nlohmann::json& attributes) {
  nlohmann::json entry = {{"id", name}, {"ts", nowMs()}};
  // Attributes that are not an object, such as null, arrays or strings, are dropped, and the event
  // is kept without them.
  if (attributes.is_object()) entry["attributes"] = attributes;
  events_.push_back(std::move(entry));
  save();
}

void AnalyticsRecorder::error(const std::string& context) {
  errors_.push_back({{"ts", nowMs()}, {"context", context}});
  save();
}

void AnalyticsRecorder::metaEvent(const std::string& name, std::int64_t value, const std::string& label) {
  meta_.push_back({{"id", name}, {"value", value}, {"label", label}, {"ts", nowMs()}});
  save();
}

bool AnalyticsRecorder::hasDataToPack() const {
  return !sessions_.empty() || !events_.empty() || !errors_.empty() || !meta_.empty();
}

std::int64_t AnalyticsRecorder::eventCount() const {
  // Meta events count with application events, because body() packs both.
  return static_cast<std::int64_t>(events_.size() + meta_.size());
}

nlohmann::json AnalyticsRecorder::body() const {
  return {{"sessions", sessions_},
          {"ekv", events_},
          {"gkv", nlohmann::json::array()},
          {"error", errors_},
          {"cc", {{"ag", nlohmann::json::object()}, {"ve_meta", meta_}}}};
}

void AnalyticsRecorder::discardData() {
  // meta_ is left untouched, unlike in clearPacked.
  sessions_ = nlohmann::json::array();
  events_ = nlohmann::json::array();
  errors_ = nlohmann::json::array();
  save();
}

void AnalyticsRecorder::clearPacked() {
  sessions_ = nlohmann::json::array();
  events_ = nlohmann::json::array();
  errors_ = nlohmann::json::array();
  meta_ = nlohmann::json::array();
  save();
}

void AnalyticsRecorder::save() const {
  // Uses the same member names the constructor reads back; "open" is written only while a session
  // is open.
  nlohmann::json cached = {{"sessions", sessions_}, {"ekv", events_}, {"error", errors_}, {"ve_meta", meta_}};
  if (!open_.is_null()) cached["open"] = open_;
  // Invalid UTF-8 in an attribute is replaced rather than thrown on.
  const auto text = cached.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // A failed write is only logged; memory keeps the data, and the next change tries the whole file
  // again.
  if (!support::writeFileAtomically(file_, text)) log::debug("analytics cache not written: {}", file_.string());
}

}  // namespace quizdeck
