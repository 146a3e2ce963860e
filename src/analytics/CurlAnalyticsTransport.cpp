/*
 * Performs one synchronous HTTP POST per call with libcurl's easy interface and returns the
 * status, Content-Type and body, or an error text. post() builds a fresh handle and header list
 * each time, and three callbacks fill one Transfer on the calling thread: onBody gathers the body
 * up to a cap, onHeader keeps the last Content-Type seen, and onProgress polls cancelled_ so
 * cancel() from another thread stops a running transfer. Nothing here ever clears cancelled_, so
 * every post() after a cancel returns at once with the error "cancelled".
 */
#include "analytics/CurlAnalyticsTransport.h"

#include <cctype>
#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace quizdeck {
namespace {

// A reply larger than this is not an imprint; the transfer is cut short.
constexpr std::size_t kMaxReplyBytes = 1u << 20;

// Per-call state the callbacks reach through their user pointer; it lives on post()'s stack while
// curl_easy_perform runs.
struct Transfer {
  std::string body;
  std::string contentType;
  const std::atomic<bool>* cancelled = nullptr;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // Returning fewer bytes than offered makes libcurl fail the transfer with a write error, so
  // post() returns an error and no body. Example: 1,048,000 bytes held plus a 1,000-byte chunk is
  // 1,049,000, above 1,048,576, so the transfer stops.
  if (transfer->body.size() + bytes > kMaxReplyBytes) return 0;
  transfer->body.append(data, bytes);
  return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // libcurl calls this once per header line, the status line included; lines without a colon are
  // skipped, and the name is compared lower-cased.
  std::string line(data, bytes);
  const auto colon = line.find(':');
  if (colon != std::string::npos) {
    std::string name = line.substr(0, colon);
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "content-type") {
      std::string value = line.substr(colon + 1);
      const auto first = value.find_first_not_of(" \t");
      const auto last = value.find_last_not_of(" \t\r\n");
      // Trims blanks on the left and blanks and the line ending on the right: " text/html\r\n"
      // gives "text/html".
      transfer->contentType = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    }
  }
  return bytes;
}

// A non-zero return aborts curl_easy_perform, so a cancel takes effect while the transfer waits as
// well as while data flows.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancelled->load() ? 1 : 0;
}

}  // namespace

CurlAnalyticsTransport::CurlAnalyticsTransport(long timeoutSeconds) : timeoutSeconds_(timeoutSeconds) {
  static std::once_flag once;
  // curl_global_init must run before any handle is made; call_once runs it once per process
  // however many transports are built.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

AnalyticsReply CurlAnalyticsTransport::post(const std::string& url, const std::string& body,
                                            const Headers& headers) {
  AnalyticsReply reply;
  // Checked before any handle exists, so a cancelled transport opens no connection.
  if (cancelled_) {
    reply.error = "cancelled";
    return reply;
  }
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    reply.error = "curl_easy_init failed";
    return reply;
  }
  curl_slist* list = nullptr;
  for (const auto& [name, value] : headers) list = curl_slist_append(list, (name + ": " + value).c_str());
  // Neither a local nor a remote cache may answer for the vendor.
  list = curl_slist_append(list, "Cache-Control: no-cache");
  // An empty "Expect:" removes libcurl's Expect: 100-continue header, so the body goes out without
  // waiting for an interim reply.
  list = curl_slist_append(list, "Expect:");
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headerList(list, &curl_slist_free_all);

  Transfer transfer;
  transfer.cancelled = &cancelled_;
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  // CURLOPT_POSTFIELDS keeps only the pointer; body stays alive because it is held by the caller
  // for the whole call, and the explicit size sends bytes past any zero byte.
  curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
  curl_easy_setopt(h, CURLOPT_TIMEOUT, timeoutSeconds_);
  // Time-outs without signals, needed when transfers run off the main thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode rc = curl_easy_perform(h);
  // On failure only error is set; status, content type and body keep their defaults.
  if (rc != CURLE_OK) {
    reply.error = curl_easy_strerror(rc);
    return reply;
  }
  // Any HTTP status, 4xx and 5xx included, comes back without error; the caller judges it.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &reply.status);
  reply.contentType = std::move(transfer.contentType);
  reply.body = std::move(transfer.body);
  return reply;
}

}  // namespace quizdeck
