#include "analytics/AnalyticsWorker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

#include "platform/Clock.h"
#include "platform/MainLoop.h"
#include "support/FileUtil.h"
#include "support/Log.h"
#include "support/Text.h"

namespace quizdeck {
namespace {

// Envelope files are smaller than this by the file rules; anything larger is
// not read into memory.
constexpr std::size_t kMaxEnvelopeFileBytes = 262144;

bool isThrift(const std::string& contentType) {
  return support::equalsIgnoringCase(support::trim(std::string_view(contentType).substr(0, contentType.find(';'))),
                                     "application/thrift");
}

void removeFile(const std::filesystem::path& file) {
  std::error_code ec;
  std::filesystem::remove(file, ec);
}

}  // namespace

AnalyticsWorker::AnalyticsWorker(AnalyticsUpload upload, std::shared_ptr<AnalyticsTransport> transport,
                                 std::shared_ptr<platform::MainLoop> loop, std::shared_ptr<platform::Clock> clock,
                                 Sink sink, std::shared_ptr<std::atomic<bool>> cancelled)
    : upload_(std::move(upload)),
      transport_(std::move(transport)),
      loop_(std::move(loop)),
      clock_(std::move(clock)),
      sink_(std::move(sink)),
      cancelled_(std::move(cancelled)) {}

void AnalyticsWorker::postToMain(std::function<void()> fn) { loop_->post(std::move(fn)); }

void AnalyticsWorker::run() {
  bool allSent = true;
  auto& files = upload_.files;
  while (!files.empty()) {
    if (cancelled_->load()) {
      allSent = false;
      break;
    }
    bool dropAll = false;
    const bool sent = sendFile(files.front(), dropAll);
    if (dropAll) {
      // The vendor asked us to back off: what is pending is given up.
      for (const auto& file : files) removeFile(file);
      files.clear();
    }
    if (!sent) {
      log::debug("ERROR: post data failed!");
      allSent = false;
      break;
    }
    files.erase(files.begin());
  }
  postToMain([finished = sink_.finished, allSent] {
    if (finished) finished(allSent);
  });
}

bool AnalyticsWorker::sendFile(const std::filesystem::path& file, bool& dropAll) {
  const auto bytes = support::readFile(file, kMaxEnvelopeFileBytes);
  if (!bytes) {
    // Gone or grown since the list was made: nothing to send, nothing kept.
    removeFile(file);
    return true;
  }
  for (std::size_t i = 0; i < upload_.addresses.size(); ++i) {
    if (cancelled_->load()) return false;
    auto headers = upload_.headers;
    const double start = clock_->now();
    headers.emplace_back("X-Analytics-UTC", std::to_string(static_cast<long long>(std::floor(start * 1000.0))));
    const AnalyticsReply reply = transport_->post(upload_.addresses[i], *bytes, headers);
    const double end = clock_->now();
    const double spentMs = std::max(0.0, (end - start) * 1000.0);
    postToMain([attempted = sink_.attempted, end] {
      if (attempted) attempted(end);
    });
    if (!reply.error.empty()) {
      log::debug("(Error   Applog) {}", reply.error);
    } else if (reply.status == 200 && isThrift(reply.contentType) && !reply.body.empty()) {
      removeFile(file);
      postToMain([delivered = sink_.delivered, body = reply.body, spentMs] {
        if (delivered) delivered(body, spentMs);
      });
      return true;
    } else {
      log::debug("(Response Applog) {{\"fail\": \"statusCode\":{}}}", reply.status);
    }
    postToMain([failed = sink_.failed, spentMs] {
      if (failed) failed(spentMs);
    });
    if (i == 0 && upload_.defcon != 0) {
      dropAll = true;
      return false;
    }
  }
  return false;
}

}  // namespace quizdeck
