#pragma once
// The HTTP request queue: every network transfer of the application goes
// through it. Requests are queued and run on the queue's own thread, at most
// six at a time (the rest wait in order), with no local cache, with cookies
// from and into the shared CookieJar, and with redirects followed.
//
// Every callback (completion, failure, progress) is posted to the main loop
// given to the queue; none runs inside enqueue(). An operation ends in
// exactly one of: completion, failure, or cancellation (which calls neither
// callback). enqueue(), cancel() and setNetworkAvailable() are thread-safe;
// cancellation is exact when cancel() is called on the main thread (a
// callback already posted checks the flag before running).
//
// Failures: an HTTP status of 300 to 599 that is not a redirect the queue
// follows fails with code = the status (the body stays readable in
// HttpError::response); only a 2xx is a success. A status the protocol does
// not have (600 and above, or below 200 as a final answer) fails with
// kBadServerResponse. Transport failures carry the
// URL-loading codes below, so screens can tell a lost connection (-1005) from
// the rest. A body cut short of its Content-Length is a failure (-1005),
// never a success.
//
// desktop/CurlHttpQueue implements it with libcurl; tests use the same queue
// against a loopback server.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace quizdeck::platform {

// Transport failure codes (the platform's URL-loading codes).
namespace http_error {
inline constexpr std::int64_t kCancelled = -999;
inline constexpr std::int64_t kBadUrl = -1000;
inline constexpr std::int64_t kTimedOut = -1001;
inline constexpr std::int64_t kUnsupportedUrl = -1002;
inline constexpr std::int64_t kCannotFindHost = -1003;
inline constexpr std::int64_t kCannotConnectToHost = -1004;
inline constexpr std::int64_t kNetworkConnectionLost = -1005;
inline constexpr std::int64_t kNotConnectedToInternet = -1009;
inline constexpr std::int64_t kTooManyRedirects = -1007;
// A reply that is no valid HTTP answer to the request: a status outside
// 100..599, or a redirect without a Location.
inline constexpr std::int64_t kBadServerResponse = -1011;
inline constexpr std::int64_t kDataLengthExceedsMaximum = -1103;
inline constexpr std::int64_t kSecureConnectionFailed = -1200;
inline constexpr std::int64_t kCannotCreateFile = -3000;
inline constexpr std::int64_t kCannotOpenFile = -3001;
inline constexpr std::int64_t kCannotWriteToFile = -3003;
// The data disk would fall below the download's free-space margin.
inline constexpr std::int64_t kOutOfSpace = 640;
inline constexpr std::int64_t kUnknown = -1;
// The text a candidate is shown for a code, in Chinese ("请求超时。" ...).
std::string description(std::int64_t code);
}  // namespace http_error

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// One file part of a multipart/form-data body.
struct HttpFilePart {
  std::string name;         // form field name, e.g. "myfile"
  std::string fileName;     // e.g. "photo.jpg"
  std::string contentType = "application/octet-stream";
  std::string data;         // the file's bytes
};

inline constexpr std::uint64_t kDefaultMaxDownloadBytes = 1024ull * 1024 * 1024;
// Room kept for the answers database and the preferences, which must still
// be writable after a download.
inline constexpr std::uint64_t kDefaultMinFreeDiskBytes = 64ull * 1024 * 1024;

struct HttpRequest {
  std::string method = "GET";
  std::string url;  // absolute http(s) address, sent as given
  HttpHeaders headers;
  // Parameters: appended as a query string (percent-encoded) for GET, HEAD
  // and DELETE; otherwise the form-urlencoded body, or the text fields of a
  // multipart body when there are file parts. Ignored when `body` is set.
  std::vector<std::pair<std::string, std::string>> params;
  // A custom body sent as is, with `contentType` as its Content-Type.
  std::optional<std::string> body;
  std::string contentType;
  // File parts make the body multipart/form-data (params as text fields).
  std::vector<HttpFilePart> fileParts;
  // When set, the response body of a success (2xx) is APPENDED to this file
  // (created when missing) instead of kept in HttpResponse::text. A download
  // that fails or is cancelled takes back what it appended (a file it
  // created is removed), so only complete bodies ever stay.
  std::string outputPath;
  // Cap of a download to outputPath: it fails with kDataLengthExceedsMaximum
  // as soon as the body would grow past this many bytes (at once when the
  // server declares a longer Content-Length). Absent: kDefaultMaxDownloadBytes.
  // A body kept in memory fails the same way past this cap, when it is below
  // the queue's own limit for such bodies.
  std::optional<std::uint64_t> maxDownloadBytes;
  // Free space a download must leave on the disk of outputPath; it fails
  // with kOutOfSpace before it would eat into it. Absent:
  // kDefaultMinFreeDiskBytes.
  std::optional<std::uint64_t> minFreeDiskBytes;
  // Idle time-out: the transfer fails with kTimedOut when connecting, or no
  // byte moves, for this long. Absent: the queue's default (30 s).
  std::optional<double> timeoutSeconds;
  // A freezable request is held while the network is unavailable and sent
  // when it returns.
  bool freezable = false;
  // Progress as a fraction 0..1, on the main thread; download progress only
  // when the size is known. Optional.
  std::function<void(double)> downloadProgress;
  std::function<void(double)> uploadProgress;

  // Sets a custom body with Content-Type "<mimeType>; charset=utf-8".
  void setCustomBody(std::string text, const std::string& mimeType);
};

struct HttpResponse {
  int status = 0;
  HttpHeaders headers;  // of the final response, names as received
  std::string text;     // the body (empty when written to outputPath)
  // The body decoded as JSON when it is a JSON object or array.
  std::optional<nlohmann::json> json;
  std::string url;      // the final address after redirects

  // First header with that name (case-insensitive).
  std::optional<std::string> header(const std::string& name) const;
};

struct HttpError {
  std::int64_t code = http_error::kUnknown;
  std::string description;
  // The response, for HTTP status failures.
  std::optional<HttpResponse> response;
};

// A queued request. Held by the queue until it ends; callers may keep the
// handle to follow or cancel it.
class HttpOperation {
 public:
  HttpOperation() = default;
  HttpOperation(const HttpOperation&) = delete;
  HttpOperation& operator=(const HttpOperation&) = delete;
  virtual ~HttpOperation() = default;

  // Stops the transfer; neither callback runs afterwards (see the header
  // comment for the thread). Harmless after the end.
  virtual void cancel() = 0;
  // true once a callback ran or the operation was cancelled.
  virtual bool isFinished() const = 0;
  virtual bool isCancelled() const = 0;
  virtual const std::string& url() const = 0;
};

class HttpQueue {
 public:
  using Completion = std::function<void(const HttpResponse&)>;
  using Failure = std::function<void(const HttpError&)>;

  HttpQueue() = default;
  HttpQueue(const HttpQueue&) = delete;
  HttpQueue& operator=(const HttpQueue&) = delete;
  virtual ~HttpQueue() = default;

  // Queues the request; both callbacks are optional. Thread-safe.
  virtual std::shared_ptr<HttpOperation> enqueue(HttpRequest request, Completion completion,
                                                 Failure failure) = 0;
  // While false, freezable operations wait; when true again they are sent.
  virtual void setNetworkAvailable(bool available) = 0;
  virtual bool isNetworkAvailable() const = 0;
  // The idle time-out of requests that do not set their own (30 s).
  virtual void setDefaultTimeout(double seconds) = 0;
  // Cancels every queued and running operation.
  virtual void cancelAll() = 0;
};

// Helpers shared by implementations.
namespace http {
// Percent-encodes everything but unreserved characters.
std::string percentEncode(const std::string& text);
// "a=1&b=2" with both sides percent-encoded.
std::string formEncode(const std::vector<std::pair<std::string, std::string>>& params);
// The body decoded as JSON when it is an object or array.
std::optional<nlohmann::json> decodeJsonContainer(const std::string& text);
}  // namespace http

}  // namespace quizdeck::platform
