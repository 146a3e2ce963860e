#pragma once
// The request queue on libcurl: one worker thread drives a curl multi handle
// with at most `maxConcurrent` transfers (6) at once; the rest wait in order.
//
// Cookies come from and go to the shared CookieJar on every hop of a
// request (redirects are followed here, not by curl, so that each hop gets
// exactly the cookies of its own host). Only http and https are spoken.
// Time-outs are idle time-outs, as on the phone: a large download that keeps
// moving is never cut off.
//
// The destructor cancels every operation and joins the worker: no callback
// runs after it returns (callbacks already posted see their operation
// cancelled and do nothing). Destroy it on the main thread.

#include <memory>

#include "platform/CookieJar.h"
#include "platform/HttpQueue.h"
#include "platform/MainLoop.h"

namespace quizdeck::platform::desktop {

class CurlHttpQueue final : public HttpQueue {
 public:
  static constexpr int kMaxConcurrent = 6;
  static constexpr double kDefaultTimeout = 30.0;
  // Responses kept in memory larger than this fail (downloads to a file are
  // not limited).
  static constexpr std::size_t kMaxResponseBytes = 64u << 20;

  CurlHttpQueue(std::shared_ptr<MainLoop> loop, std::shared_ptr<CookieJar> cookieJar,
                int maxConcurrent = kMaxConcurrent);
  ~CurlHttpQueue() override;

  std::shared_ptr<HttpOperation> enqueue(HttpRequest request, Completion completion,
                                         Failure failure) override;
  void setNetworkAvailable(bool available) override;
  bool isNetworkAvailable() const override;
  void setDefaultTimeout(double seconds) override;
  void cancelAll() override;

  // For tests and diagnostics: transfers running now, and the most that ran
  // at once since construction.
  int runningCount() const;
  int peakRunningCount() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace quizdeck::platform::desktop
