/*
 * Sends a list of envelope files one at a time through the platform HTTP queue, trying the
 * upload's addresses in order for each file. start() reads the front file and posts it to address
 * 0. answered() deletes the file on a 200 Thrift reply and moves on, or on failure tries the next
 * address, stopping after the last one or under back-off. The Sink reports each attempt, delivery
 * and failure and, once, the end. cancel() and stop() both set cancelled_, after which no further
 * post or sink call happens.
 */
#include "analytics/AnalyticsWorker.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <utility>

#include "platform/Platform.h"
#include "support/FileUtil.h"
#include "support/Log.h"
#include "support/Text.h"

namespace quizdeck {
namespace {

// The same bound as the validity rule of the file list.
constexpr std::size_t kMaxEnvelopeFileBytes = 262144;

bool isThrift(const platform::HttpResponse& response) {
  const std::string type = response.header("Content-Type").value_or("");
  // Parameters and case are ignored, so "Application/Thrift; charset=x" matches.
  return support::equalsIgnoringCase(support::trim(std::string_view(type).substr(0, type.find(';'))),
                                     "application/thrift");
}

void removeFile(const std::filesystem::path& file) {
  std::error_code ec;
  // The error_code overload keeps a missing or locked file from throwing.
  std::filesystem::remove(file, ec);
}

}  // namespace

AnalyticsWorker::AnalyticsWorker(AnalyticsUpload upload, Sink sink)
    : upload_(std::move(upload)), sink_(std::move(sink)) {}

void AnalyticsWorker::start() { sendCurrentFile(); }

void AnalyticsWorker::cancel() {
  cancelled_ = true;
  if (inFlight_) inFlight_->cancel();
  inFlight_.reset();
}

void AnalyticsWorker::sendCurrentFile() {
  while (!cancelled_ && !upload_.files.empty()) {
    auto bytes = support::readFile(upload_.files.front(), kMaxEnvelopeFileBytes);
    if (bytes && !upload_.addresses.empty()) {
      bytes_ = std::move(*bytes);
      post(0);
      return;
    }
    // Gone or grown since the list was made: nothing to send, nothing kept.
    removeFile(upload_.files.front());
    upload_.files.erase(upload_.files.begin());
  }
  // finished(true) also follows when every file was dropped as unreadable.
  stop(true);
}

void AnalyticsWorker::post(std::size_t address) {
  if (cancelled_) return;
  platform::HttpRequest request;
  request.method = "POST";
  request.url = upload_.addresses[address];
  request.headers = upload_.headers;
  const double start = platform::clock().now();
  // The millisecond send time is stamped on every attempt, including retries to later addresses.
  request.headers.emplace_back("X-Analytics-UTC", std::to_string(static_cast<long long>(std::floor(start * 1000.0))));
  request.body = bytes_;
  request.timeoutSeconds = kTimeoutSeconds;
  // The queue holds the callbacks, and they hold the worker, until the reply.
  auto self = shared_from_this();
  inFlight_ = platform::httpQueue().enqueue(
      std::move(request),
      [self, address, start](const platform::HttpResponse& response) {
        self->answered(address, start, &response, nullptr);
      },
      [self, address, start](const platform::HttpError& error) { self->answered(address, start, nullptr, &error); });
}

void AnalyticsWorker::answered(std::size_t address, double start, const platform::HttpResponse* response,
                               const platform::HttpError* error) {
  // Cleared first so a later cancel() does not cancel a request that has already finished.
  inFlight_.reset();
  if (cancelled_) return;
  const double end = platform::clock().now();
  // Clamped so that a clock that moved backwards reports 0 ms rather than a negative time.
  const double spentMs = std::max(0.0, (end - start) * 1000.0);
  if (sink_.attempted) sink_.attempted(end);
  // Success needs status 200, a Thrift content type and a non-empty body; anything else counts as
  // a failure.
  if (response && response->status == 200 && isThrift(*response) && !response->text.empty()) {
    removeFile(upload_.files.front());
    if (sink_.delivered) sink_.delivered(response->text, spentMs);
    // The delivered sink may cancel the worker, so this is checked again before the next file.
    if (cancelled_) return;
    nextFile();
    return;
  }
  if (response) {
    log::debug("(Response Applog) {{\"fail\": \"statusCode\":{}}}", response->status);
  } else if (error->response) {
    log::debug("(Response Applog) {{\"fail\": \"statusCode\":{}}}", error->response->status);
  } else {
    log::debug("(Error   Applog) {}", error->description);
  }
  if (sink_.failed) sink_.failed(spentMs);
  if (cancelled_) return;
  // Back-off applies only when the first address fails. For example, with two addresses and defcon
  // 0, a failure on address 0 posts to address 1, and a failure there stops with the file kept;
  // with defcon 2, every pending file is deleted at once.
  if (address == 0 && upload_.defcon != 0) {
    // The vendor asked us to back off: what is pending is given up.
    for (const auto& file : upload_.files) removeFile(file);
    upload_.files.clear();
  } else if (address + 1 < upload_.addresses.size()) {
    post(address + 1);
    return;
  }
  log::debug("ERROR: post data failed!");
  stop(false);
}

void AnalyticsWorker::nextFile() {
  upload_.files.erase(upload_.files.begin());
  sendCurrentFile();
}

void AnalyticsWorker::stop(bool allSent) {
  if (cancelled_) return;
  // Marked before the sink runs, so a reentrant call from finished cannot report the end twice.
  cancelled_ = true;  // nothing more is sent
  if (sink_.finished) sink_.finished(allSent);
}

}  // namespace quizdeck
