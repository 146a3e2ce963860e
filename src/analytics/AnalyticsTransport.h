#pragma once
// How the upload worker posts one envelope file: a synchronous POST on the
// worker's thread. The desktop uses CurlAnalyticsTransport; tests script
// replies. An implementation is called from one thread at a time.

#include <string>
#include <utility>
#include <vector>

namespace quizdeck {

struct AnalyticsReply {
  long status = 0;
  std::string contentType;  // the reply's Content-Type header, as sent
  std::string body;
  std::string error;        // not empty when no reply arrived (transport error)
};

class AnalyticsTransport {
 public:
  using Headers = std::vector<std::pair<std::string, std::string>>;

  AnalyticsTransport() = default;
  AnalyticsTransport(const AnalyticsTransport&) = delete;
  AnalyticsTransport& operator=(const AnalyticsTransport&) = delete;
  virtual ~AnalyticsTransport() = default;

  // Posts `body` to `url` and waits for the reply. Blocks the calling thread.
  virtual AnalyticsReply post(const std::string& url, const std::string& body, const Headers& headers) = 0;
  // Makes a running and every later post() give up soon. Any thread.
  virtual void cancel() {}
};

}  // namespace quizdeck
