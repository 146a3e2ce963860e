/*
 * Prepares and starts one upload of envelope files. prepareFileList scans the envelope directory
 * and deletes files that are too small, too large or too old. When none remain, it builds a fresh
 * envelope if there is data or no activation has been recorded, and it removes the oldest files
 * beyond the cap. beginPerformJob hands the files, one or two log addresses, the headers and the
 * defcon value to a new AnalyticsWorker, cancelling any running one. The worker's callbacks update
 * request counters in the preferences, and each returns early once its token is no longer alive.
 */
#include "analytics/AnalyticsInternal.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <string>
#include <system_error>

#include <spdlog/fmt/fmt.h>

#include "analytics/AnalyticsEnvelope.h"
#include "analytics/AnalyticsPayloadBuild.h"
#include "analytics/AnalyticsRecorder.h"
#include "analytics/AnalyticsWorker.h"
#include "gateway/CryptoPrimitives.h"
#include "platform/Platform.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

constexpr std::string_view kEnvelopeSuffix = "_envelope.log";

struct EnvelopeFile {
  std::filesystem::path path;
  double created;  // seconds since 1970
};

// The file's creation time: its name carries it in milliseconds; a file
// named otherwise falls back to its modification time.
double creationTime(const std::filesystem::directory_entry& entry) {
  const auto name = entry.path().filename().string();
  // Callers pass only names longer than the suffix, so the cut is in range: "1500_envelope.log"
  // gives 1500 ms, that is 1.5 s.
  const auto digits = name.substr(0, name.size() - kEnvelopeSuffix.size());
  long long ms = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), ms);
  // Every remaining character must be a digit and there must be at least one; otherwise the file's
  // modification time is used.
  if (ec == std::errc() && ptr == digits.data() + digits.size() && !digits.empty()) return static_cast<double>(ms) / 1000.0;
  std::error_code error;
  const auto written = std::filesystem::last_write_time(entry.path(), error);
  // An unreadable time yields 0, which makes the file look old enough to be deleted.
  if (error) return 0;
  const auto sys = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration<double>(sys.time_since_epoch()).count();
}

void removeFile(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

std::vector<EnvelopeFile> validFiles(AnalyticsRecorder& recorder) {
  std::vector<EnvelopeFile> valid;
  int dropped = 0;
  const double now = platform::clock().now();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(AnalyticsEnvelope::directory(), ec)) {
    const auto name = entry.path().filename().string();
    if (name.size() <= kEnvelopeSuffix.size() || !name.ends_with(kEnvelopeSuffix)) continue;
    std::error_code error;
    const bool regular = entry.is_regular_file(error);
    const auto size = regular ? entry.file_size(error) : 0;
    const double created = creationTime(entry);
    // The size must lie strictly between the two limits and the age must be below the maximum;
    // failing files are deleted, not skipped.
    const bool ok = regular && !error && size > AnalyticsInternal::kMinFileBytes &&
                    size < AnalyticsInternal::kMaxFileBytes && now - created < AnalyticsInternal::kMaxFileAge;
    if (ok) {
      valid.push_back({entry.path(), created});
    } else {
      removeFile(entry.path());
      ++dropped;
    }
  }
  // One meta event counts all the files dropped in this scan.
  if (dropped > 0) recorder.metaEvent("__evp_file_of", dropped, "envelop_file_count_or_date_out");
  std::sort(valid.begin(), valid.end(), [](const EnvelopeFile& a, const EnvelopeFile& b) {
    // Oldest first, with ties broken by path so the order is deterministic.
    return a.created != b.created ? a.created < b.created : a.path < b.path;
  });
  return valid;
}

std::string urlEncoded(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // Unreserved characters pass through; any other byte becomes an uppercase percent escape, so a
    // space becomes %20.
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

std::string logAddress(std::string host) {
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host + "/app_logs";
}

}  // namespace

AnalyticsInternal::AnalyticsInternal(AnalyticsConfig config, AnalyticsRecorder& recorder, AnalyticsEnvelope& envelope)
    : config_(std::move(config)), recorder_(recorder), envelope_(envelope) {}

AnalyticsInternal::~AnalyticsInternal() {
  if (worker_) worker_->cancel();
}

std::vector<std::filesystem::path> AnalyticsInternal::prepareFileList() {
  auto files = validFiles(recorder_);
  const bool activated = platform::preferences().valueForKey("anActivateMsg").has_value();
  // Until the envelope builder records anActivateMsg, an envelope is built even when the recorder
  // has no data to pack.
  if (files.empty() && !config_.appKey.empty() && (recorder_.hasDataToPack() || !activated)) {
    envelope_.makeEnvelopeData();
    files = validFiles(recorder_);
  }
  if (files.size() > kMaxFiles) {
    const auto excess = files.size() - kMaxFiles;
    recorder_.metaEvent("__evp_file_of", static_cast<std::int64_t>(excess), "envelop_file_count_out");
    // The list is sorted oldest first, so the excess files deleted here are the oldest ones.
    for (std::size_t i = 0; i < excess; ++i) removeFile(files[i].path);
    files.erase(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(excess));
  }
  std::vector<std::filesystem::path> paths;
  for (auto& file : files) paths.push_back(std::move(file.path));
  return paths;
}

platform::HttpHeaders AnalyticsInternal::headers() const {
  auto& device = platform::device();
  const auto keyMd5 = crypto::md5(config_.appKey);
  // The header reads as type/version, bundle/version, model/system, then the uppercase MD5 hex of
  // the app key.
  const auto sdk = fmt::format("{}/{} {}/{} {}/{} {}", config_.sdkType, config_.sdkVersion,
                               urlEncoded(device.bundleName()), urlEncoded(device.shortVersionString()),
                               device.model(), device.systemVersion(), crypto::hexUpper(keyMd5.data(), keyMd5.size()));
  return {{"Msg-Type", "envelope/json"}, {"Content-Type", "envelope/json"}, {"X-Analytics-Sdk", sdk}};
}

bool AnalyticsInternal::beginPerformJob(std::function<void()> finished) {
  // With no primary address, nothing is scanned or built, so recorded data stays in the recorder.
  if (config_.primaryHost.empty()) {
    log::debug("analytics: no log address configured, upload skipped");
    return false;
  }
  AnalyticsUpload upload;
  upload.files = prepareFileList();
  if (upload.files.empty()) return false;
  upload.addresses.push_back(logAddress(config_.primaryHost));
  if (!config_.fallbackHost.empty()) upload.addresses.push_back(logAddress(config_.fallbackHost));
  upload.headers = headers();
  upload.defcon = AnalyticsPayloadBuild::defcon();

  const auto token = alive_.token();
  AnalyticsWorker::Sink sink;
  sink.attempted = [token](double time) {
    if (!token.alive()) return;
    platform::preferences().setValue("lastPostInterval", time);
    platform::preferences().synchronize();
  };
  // Adds one to the named counter and stores the request time, rounded to whole milliseconds.
  auto count = [](const char* key, double spentMs) {
    auto& prefs = platform::preferences();
    prefs.setValue(key, prefs.integerForKey(key).value_or(0) + 1);
    prefs.setValue("anLastRequestSpentMS", static_cast<std::int64_t>(std::llround(spentMs)));
    prefs.synchronize();
  };
  sink.delivered = [token, count](const std::string& reply, double spentMs) {
    if (!token.alive()) return;
    // A transport success whose reply does not verify is counted as a failed request.
    const bool accepted = AnalyticsPayloadBuild::verifyResponseData(reply);
    if (accepted) {
      log::debug("(Response Applog) {{\"success\": \"ok\"}}");
    } else {
      log::debug("(Response Applog) {{\"fail\": \"error\"}}");
    }
    count(accepted ? "anSuccessfulRequests" : "anFailedRequests", spentMs);
  };
  sink.failed = [token, count](double spentMs) {
    if (!token.alive()) return;
    count("anFailedRequests", spentMs);
  };
  sink.finished = [token, finished = std::move(finished)](bool) {
    if (!token.alive()) return;
    if (finished) finished();
  };

  log::debug("prepare to post log data");
  // A running upload is cancelled before it is replaced, so one worker at most is kept.
  if (worker_) worker_->cancel();
  worker_ = std::make_shared<AnalyticsWorker>(std::move(upload), std::move(sink));
  worker_->start();
  return true;
}

}  // namespace quizdeck
