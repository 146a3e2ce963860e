#pragma once
// The analytics transport over libcurl's easy interface: a plain synchronous
// POST with a 30-second time-out, no caching, one transfer at a time.
// cancel() aborts a running transfer within a fraction of a second.

#include <atomic>

#include "analytics/AnalyticsTransport.h"

namespace quizdeck {

class CurlAnalyticsTransport final : public AnalyticsTransport {
 public:
  explicit CurlAnalyticsTransport(long timeoutSeconds = 30);
  AnalyticsReply post(const std::string& url, const std::string& body, const Headers& headers) override;
  void cancel() override { cancelled_ = true; }

 private:
  long timeoutSeconds_;
  std::atomic<bool> cancelled_{false};
};

}  // namespace quizdeck
