/*
 * Runs HTTP requests on one worker thread with a libcurl multi handle and delivers every outcome
 * back on the main loop. enqueue() and the other public calls only touch mutex-guarded lists in
 * the shared Core and wake the worker. Each turn of run() moves handed-over operations into its
 * own waiting list, starts up to maxConcurrent Transfers, lets curl move bytes and finishes those
 * that ended. The worker follows redirects itself, hop by hop, so cookies and method changes apply
 * per hop. Callbacks run only from posted tasks, where CurlOperation lets each operation report at
 * most once.
 */
#include "platform/desktop/CurlHttpQueue.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>

#include "support/Text.h"

namespace quizdeck::platform::desktop {
namespace {

using SteadyClock = std::chrono::steady_clock;
// Compared after incrementing the hop count, so the eleventh Location fails the request with
// kTooManyRedirects.
constexpr int kMaxRedirects = 10;

// curl_global_init must run once per process before any handle is made; call_once keeps concurrent
// queue constructors from racing on it.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Maps curl transport results to the queue's error codes: mid-transfer breakages all read as a
// lost connection, and unlisted codes read as kUnknown.
std::int64_t codeForCurlError(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return http_error::kTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST: return http_error::kCannotFindHost;
    case CURLE_COULDNT_CONNECT: return http_error::kCannotConnectToHost;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_WEIRD_SERVER_REPLY:
      return http_error::kNetworkConnectionLost;
    case CURLE_URL_MALFORMAT: return http_error::kBadUrl;
    case CURLE_UNSUPPORTED_PROTOCOL: return http_error::kUnsupportedUrl;
    case CURLE_TOO_MANY_REDIRECTS: return http_error::kTooManyRedirects;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
      return http_error::kSecureConnectionFailed;
    default: return http_error::kUnknown;
  }
}

}  // namespace

// The shared part of an operation: the request as the worker reads it and
// the callbacks the main thread runs.
class CurlOperation final : public HttpOperation {
 public:
  // The progress callbacks move out of the request into the operation, so the request the worker
  // reads carries no callables and progress only runs through deliverProgress() on the main
  // thread.
  CurlOperation(HttpRequest request, HttpQueue::Completion completion, HttpQueue::Failure failure,
                std::weak_ptr<CurlHttpQueue::Core> core)
      : request_(std::move(request)),
        completion_(std::move(completion)),
        failure_(std::move(failure)),
        downloadProgress_(std::move(request_.downloadProgress)),
        uploadProgress_(std::move(request_.uploadProgress)),
        core_(std::move(core)) {
    // A moved-from std::function is valid but unspecified, so the copies inside request_ are
    // cleared explicitly.
    request_.downloadProgress = nullptr;
    request_.uploadProgress = nullptr;
  }

  void cancel() override;
  // A cancelled operation counts as finished even though no callback ran.
  bool isFinished() const override { return finished_.load() || cancelled_.load(); }
  bool isCancelled() const override { return cancelled_.load(); }
  const std::string& url() const override { return request_.url; }

  const HttpRequest& request() const { return request_; }
  bool wantsDownloadProgress() const { return static_cast<bool>(downloadProgress_); }
  bool wantsUploadProgress() const { return static_cast<bool>(uploadProgress_); }

  // Main thread only (run from posted tasks).
  void deliverSuccess(const HttpResponse& response) {
    // exchange(true) lets only the first delivery through; a cancel that lands after the task was
    // posted also suppresses it.
    if (cancelled_.load() || finished_.exchange(true)) return;
    if (completion_) completion_(response);
    releaseCallbacks();
  }
  void deliverFailure(const HttpError& error) {
    if (cancelled_.load() || finished_.exchange(true)) return;
    if (failure_) failure_(error);
    releaseCallbacks();
  }
  void deliverProgress(bool download, double fraction) {
    // Progress posted before the outcome is dropped when it arrives after the operation finished
    // or was cancelled.
    if (cancelled_.load() || finished_.load()) return;
    auto& fn = download ? downloadProgress_ : uploadProgress_;
    if (fn) fn(fraction);
  }
  // Drops the callbacks (which may hold the operation itself).
  void releaseCallbacks() {
    completion_ = nullptr;
    failure_ = nullptr;
    downloadProgress_ = nullptr;
    uploadProgress_ = nullptr;
  }
  void markCancelled() { cancelled_.store(true); }

 private:
  HttpRequest request_;
  HttpQueue::Completion completion_;
  HttpQueue::Failure failure_;
  std::function<void(double)> downloadProgress_;
  std::function<void(double)> uploadProgress_;
  // Written by cancel() from any thread and by the worker, and read by libcurl callbacks on the
  // worker, hence atomic.
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
  // Weak, so an operation a caller keeps after the queue is gone does not keep the core alive;
  // cancel() then only marks it.
  std::weak_ptr<CurlHttpQueue::Core> core_;
};

// One running transfer (worker thread only).
struct Transfer {
  std::shared_ptr<CurlOperation> op;
  // Copies of the core's loop and jar, because libcurl callbacks only get the Transfer pointer.
  std::shared_ptr<MainLoop> loop;
  std::shared_ptr<CookieJar> jar;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  curl_mime* mime = nullptr;
  // The current hop's address: the request's, with any query parameters appended, then each
  // followed Location.
  std::string url;
  std::string method;
  std::string body;
  bool hasBody = false;
  int redirects = 0;
  double timeout = 30;
  // Updated by headers, body chunks and changes in byte counts; reportProgressAndTimeOuts() fails
  // the transfer once this lags behind now by more than timeout.
  SteadyClock::time_point lastActivity;
  curl_off_t lastDown = -1;
  curl_off_t lastUp = -1;
  // Starting at -1 lets the first fraction, even 0, pass postProgress()'s 1% step.
  double lastDownFraction = -1;
  double lastUpFraction = -1;
  // The response of the current hop.
  long status = 0;
  HttpHeaders headers;
  std::string text;
  std::FILE* file = nullptr;
  bool fileOpened = false;
  // The output file's size before this transfer appended to it (none: it
  // did not exist), the bytes appended, and the bytes since free space was
  // last looked at.
  std::optional<std::uint64_t> sizeBefore;
  std::uint64_t written = 0;
  std::uint64_t sinceSpaceCheck = 0;
  // Set by onWrite before it returns 0 to stop curl; finish() reports it instead of curl's generic
  // write error.
  std::int64_t failureOverride = 0;

  ~Transfer() { release(); }
  void releaseHandles() {
    // Frees only the per-hop header list and mime form; configure() calls it between hops while
    // the easy handle is kept.
    if (headerList) curl_slist_free_all(headerList);
    headerList = nullptr;
    if (mime) curl_mime_free(mime);
    mime = nullptr;
  }
  void release() {
    releaseHandles();
    if (easy) curl_easy_cleanup(easy);
    easy = nullptr;
    if (file) std::fclose(file);
    file = nullptr;
  }
  void resetResponse() {
    status = 0;
    headers.clear();
    text.clear();
  }
  // Only a 2xx body goes to outputPath, so error pages and redirect bodies never touch the file.
  bool writingToFile() const { return !op->request().outputPath.empty() && status >= 200 && status < 300; }
};

struct CurlHttpQueue::Core : std::enable_shared_from_this<CurlHttpQueue::Core> {
  std::shared_ptr<MainLoop> loop;
  std::shared_ptr<CookieJar> jar;
  int maxConcurrent = kMaxConcurrent;

  mutable std::mutex mutex;
  std::deque<std::shared_ptr<CurlOperation>> incoming;  // guarded
  std::deque<std::shared_ptr<CurlOperation>> frozen;    // guarded
  std::vector<std::shared_ptr<CurlOperation>> all;      // guarded: every unfinished operation
  bool networkAvailable = true;                         // guarded
  bool stopping = false;                                // guarded
  bool cancelAllRequested = false;                      // guarded
  double defaultTimeout = kDefaultTimeout;              // guarded
  // Set by run() once created and cleared before cleanup; other threads wake the worker through it
  // only under the mutex.
  CURLM* multi = nullptr;                               // guarded (for wake-ups)
  // Read without the lock by runningCount() and peakRunningCount(); only the worker writes them.
  std::atomic<int> running{0};
  std::atomic<int> peak{0};

  std::thread thread;

  // Worker thread state.
  std::deque<std::shared_ptr<CurlOperation>> waiting;
  // A list, so finish() can erase one transfer through its iterator while a loop holds the next
  // one.
  std::list<std::unique_ptr<Transfer>> active;

  void wake() {
    std::lock_guard lock(mutex);
    // curl_multi_wakeup interrupts curl_multi_poll in run(), so the worker sees a cancel without
    // waiting out its poll bound.
    if (multi) curl_multi_wakeup(multi);
  }
  // What the other threads handed to the worker since its last turn.
  struct HandedOver {
    double timeout;
    bool cancelEverything;
  };

  void run();
  // The steps of one turn of run(), in order. takeHandedOver() gives
  // nothing once the queue is stopping.
  std::optional<HandedOver> takeHandedOver();
  void markEverythingCancelled();
  void dropCancelled();
  void startWaiting(double timeout);
  void transferAndCollect(CURLM* m);
  void reportProgressAndTimeOuts(CURLM* m);
  void waitForActivity(CURLM* m, double timeout);
  void startTransfer(std::shared_ptr<CurlOperation> op, double timeout);
  bool configure(Transfer& t);
  void finish(std::list<std::unique_ptr<Transfer>>::iterator it, CURLcode result);
  void fail(Transfer& t, std::int64_t code, std::optional<HttpResponse> response = std::nullopt);
  void forget(const std::shared_ptr<CurlOperation>& op);
  void postProgress(Transfer& t, bool download, double fraction);
};

// Does nothing once finished or already cancelled; otherwise it only marks and wakes, and the
// worker's dropCancelled() or onProgress() ends the transfer.
void CurlOperation::cancel() {
  if (finished_.load() || cancelled_.exchange(true)) return;
  if (auto core = core_.lock()) core->wake();
}

namespace {

// libcurl hands one header line at a time, CRLF included. Collects name/value pairs for the
// current response and gives each Set-Cookie to the jar for the hop's URL, so cookies set by a
// redirect go out on the next hop.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  std::string line(data, n);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  t->lastActivity = SteadyClock::now();
  // A status line starts a new response, so headers of an interim 1xx are discarded.
  if (support::startsWithIgnoringCase(line, "HTTP/")) {
    // A new response (an interim 1xx, or the final one).
    t->headers.clear();
    return n;
  }
  const auto colon = line.find(':');
  // Blank lines and lines without a colon are consumed but skipped; returning less than n would
  // abort the transfer.
  if (colon == std::string::npos) return n;
  std::string name = line.substr(0, colon);
  std::string value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
  // The prefix test plus a length of 10 makes this an exact, case-insensitive match, which rules
  // out longer names that start the same.
  if (support::startsWithIgnoringCase(name, "set-cookie") && name.size() == 10) {
    t->jar->setCookiesFromResponse(t->url, {value});
  }
  t->headers.emplace_back(std::move(name), std::move(value));
  return n;
}

// Free space is looked at again after this many bytes.
constexpr std::uint64_t kSpaceCheckInterval = 1024 * 1024;

// A request without its own cap uses kDefaultMaxDownloadBytes for file downloads.
std::uint64_t maxDownloadBytes(const Transfer& t) {
  return t.op->request().maxDownloadBytes.value_or(kDefaultMaxDownloadBytes);
}

// Whether `more` bytes still leave the request's margin free on the disk of
// its output file. A disk whose free space cannot be read is given the
// benefit of the doubt (the write itself then fails when it is full).
bool leavesMargin(const Transfer& t, std::uint64_t more) {
  const HttpRequest& request = t.op->request();
  const std::uint64_t margin = request.minFreeDiskBytes.value_or(kDefaultMinFreeDiskBytes);
  std::string directory = request.outputPath;
  const auto slash = directory.rfind('/');
  // Takes the part before the last slash, "/" for a file at the root, "." for a bare name; e.g.
  // "/tmp/a.zip" gives "/tmp" and "/a.zip" gives "/".
  directory = slash == std::string::npos ? std::string(".") : directory.substr(0, std::max<std::size_t>(slash, 1));
  struct statvfs disk {};
  if (::statvfs(directory.c_str(), &disk) != 0) return true;
  // f_bavail counts blocks available to unprivileged users, in units of f_frsize.
  const std::uint64_t available = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
  // The first test keeps the unsigned subtraction from wrapping when free space is already below
  // the margin; e.g. 100 MB free with a 50 MB margin admits up to 50 MB more.
  return available >= margin && available - margin >= more;
}

// Takes back what a failed or cancelled download appended to its file.
void rollBackFile(Transfer& t) {
  if (t.file) {
    std::fclose(t.file);
    t.file = nullptr;
  }
  // This transfer never opened the file, so a file that existed before is left as it was.
  if (!t.fileOpened) return;
  t.fileOpened = false;
  const std::string& path = t.op->request().outputPath;
  // An existing file is cut back to its earlier length, which keeps the bytes it had before the
  // append; a file this transfer created is removed.
  if (t.sizeBefore) {
    if (::truncate(path.c_str(), static_cast<off_t>(*t.sizeBefore)) != 0) {
      std::remove(path.c_str());  // better no file than a torn one
    }
  } else {
    std::remove(path.c_str());
  }
}

// Returning anything but n makes libcurl stop with a write error, and every such stop sets
// failureOverride first so finish() reports the real reason.
std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t n = size * count;
  t->lastActivity = SteadyClock::now();
  // Headers have arrived by the first body chunk, so the status read here decides where the bytes
  // go.
  if (t->status == 0) curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->status);
  // finish() follows the Location, and configure() resets the response for the next hop.
  if (t->status >= 300 && t->status < 400) return n;  // a redirect's body is dropped
  if (t->writingToFile()) {
    // Runs once, on the first 2xx body chunk. fileOpened is set before the checks below, so
    // rollBackFile() restores the path even when a check rejects the download.
    if (!t->fileOpened) {
      t->fileOpened = true;
      const std::string& path = t->op->request().outputPath;
      struct stat existing {};
      // sizeBefore stays empty when the file did not exist, which tells rollBackFile() to remove
      // it rather than truncate it.
      if (::stat(path.c_str(), &existing) == 0) t->sizeBefore = static_cast<std::uint64_t>(existing.st_size);
      // A declared length is judged before the first byte is written.
      curl_off_t declared = -1;
      curl_easy_getinfo(t->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
      if (declared > 0 && static_cast<std::uint64_t>(declared) > maxDownloadBytes(*t)) {
        t->failureOverride = http_error::kDataLengthExceedsMaximum;
        return 0;
      }
      // With a declared length the whole download must fit above the margin; without one, only
      // this first chunk is checked here, and later chunks are checked every kSpaceCheckInterval.
      if (!leavesMargin(*t, declared > 0 ? static_cast<std::uint64_t>(declared) : n)) {
        t->failureOverride = http_error::kOutOfSpace;
        return 0;
      }
      // Append mode keeps the bytes already in the file, so rollBackFile() can cut back to
      // sizeBefore.
      t->file = std::fopen(path.c_str(), "ab");
    }
    if (!t->file) {
      if (t->failureOverride == 0) t->failureOverride = http_error::kCannotCreateFile;
      return 0;
    }
    // A server that streams without end stops at the cap, not at a full disk.
    if (t->written + n > maxDownloadBytes(*t)) {
      t->failureOverride = http_error::kDataLengthExceedsMaximum;
      return 0;
    }
    t->sinceSpaceCheck += n;
    // Every 1 MiB written, the disk must still have room for another 1 MiB above the margin; with
    // 4 KiB chunks that is after every 256 chunks.
    if (t->sinceSpaceCheck >= kSpaceCheckInterval) {
      t->sinceSpaceCheck = 0;
      if (!leavesMargin(*t, kSpaceCheckInterval)) {
        t->failureOverride = http_error::kOutOfSpace;
        return 0;
      }
    }
    t->written += n;
    if (std::fwrite(data, 1, n, t->file) != n) {
      t->failureOverride = http_error::kCannotWriteToFile;
      return 0;
    }
    return n;
  }
  // In-memory bodies are capped by the smaller of kMaxResponseBytes and the request's
  // maxDownloadBytes, so a request cannot raise the memory cap above kMaxResponseBytes.
  if (t->text.size() + n > std::min<std::uint64_t>(CurlHttpQueue::kMaxResponseBytes,
                                                    t->op->request().maxDownloadBytes.value_or(
                                                        CurlHttpQueue::kMaxResponseBytes))) {
    t->failureOverride = http_error::kDataLengthExceedsMaximum;
    return 0;
  }
  t->text.append(data, n);
  return n;
}

// A nonzero return aborts the transfer, so a cancel takes effect on the next call. Only a change
// in byte counts counts as activity, so a stalled connection still times out.
int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (t->op->isCancelled()) return 1;
  if (dlnow != t->lastDown || ulnow != t->lastUp) {
    t->lastDown = dlnow;
    t->lastUp = ulnow;
    t->lastActivity = SteadyClock::now();
  }
  // Reads the status early so reportProgressAndTimeOuts() can tell a redirect hop before any body
  // arrives.
  if (t->status == 0) curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &t->status);
  return 0;
}

}  // namespace

// Posts only steps of at least 1%, plus the first time 1.0 is reached; e.g. after 0.42, 0.425 is
// dropped and 0.44 is posted, and 1.0 is posted even right after 0.995.
void CurlHttpQueue::Core::postProgress(Transfer& t, bool download, double fraction) {
  double& last = download ? t.lastDownFraction : t.lastUpFraction;
  if (fraction < last + 0.01 && !(fraction >= 1.0 && last < 1.0)) return;
  last = fraction;
  loop->post([op = t.op, download, fraction] { op->deliverProgress(download, fraction); });
}

// Prepares the easy handle for the current hop: a new handle on the first hop, curl_easy_reset on
// later ones so no option of the previous hop carries over. Returns false only when no easy handle
// could be made.
bool CurlHttpQueue::Core::configure(Transfer& t) {
  const HttpRequest& request = t.op->request();
  if (!t.easy) t.easy = curl_easy_init();
  else curl_easy_reset(t.easy);
  if (!t.easy) return false;
  t.releaseHandles();
  t.resetResponse();
  CURL* e = t.easy;
  curl_easy_setopt(e, CURLOPT_URL, t.url.c_str());
  // A Location with another scheme then fails on its own hop as kUnsupportedUrl.
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // NOSIGNAL keeps libcurl from using signals for timeouts, which a multi-threaded process needs.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  // finish() follows redirects so each hop gets its own cookies and method rule and counts toward
  // kMaxRedirects.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty string offers every encoding libcurl supports, and libcurl decodes the body before
  // onWrite sees it.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  // Only the connect phase gets a libcurl timeout, e.g. 30 s becomes 30000 ms; idle time after
  // that is judged by reportProgressAndTimeOuts().
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(t.timeout * 1000));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
  // libcurl's progress callback is off by default; cancellation and activity tracking need it.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(e, CURLOPT_PRIVATE, &t);

  curl_slist* list = nullptr;
  bool hasContentType = false;
  for (const auto& [name, value] : request.headers) {
    // A Content-Type the caller supplied keeps request.contentType from adding a second one.
    if (support::startsWithIgnoringCase(name, "content-type") && name.size() == 12) hasContentType = true;
    list = curl_slist_append(list, (name + ": " + value).c_str());
  }
  // An empty Expect: header stops libcurl from sending Expect: 100-continue and waiting before
  // large bodies.
  list = curl_slist_append(list, "Expect:");
  const std::string cookie = jar ? jar->cookieHeaderForUrl(t.url) : std::string();
  if (!cookie.empty()) curl_easy_setopt(e, CURLOPT_COOKIE, cookie.c_str());

  if (t.method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (t.method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (t.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    // Multipart is used when there are file parts and no body was set; request.params become plain
    // fields ahead of the files.
    if (!request.fileParts.empty() && !t.hasBody) {
      t.mime = curl_mime_init(e);
      for (const auto& [name, value] : request.params) {
        curl_mimepart* part = curl_mime_addpart(t.mime);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, value.data(), value.size());
      }
      for (const HttpFilePart& file : request.fileParts) {
        curl_mimepart* part = curl_mime_addpart(t.mime);
        curl_mime_name(part, file.name.c_str());
        curl_mime_filename(part, file.fileName.c_str());
        curl_mime_type(part, file.contentType.c_str());
        curl_mime_data(part, file.data.data(), file.data.size());
      }
      curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
    } else {
      if (!hasContentType && !request.contentType.empty()) {
        list = curl_slist_append(list, ("Content-Type: " + request.contentType).c_str());
      }
      // The size is set explicitly so bodies containing zero bytes go out whole; libcurl keeps
      // only the pointer, and t.body lives in the Transfer.
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.body.data());
      // CUSTOMREQUEST after POST changes only the method word, e.g. PUT, and keeps the POST body
      // setup.
      if (t.method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, t.method.c_str());
    }
  }
  // Kept so releaseHandles() frees it after the hop, since libcurl uses the list without copying
  // it.
  t.headerList = list;
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, list);
  t.lastActivity = SteadyClock::now();
  t.lastDown = t.lastUp = -1;
  return true;
}

// The method defaults to GET and is upper-cased. An explicit body wins; otherwise params go into
// the query for GET, HEAD and DELETE, or become a form-encoded body unless file parts make the
// request multipart.
void CurlHttpQueue::Core::startTransfer(std::shared_ptr<CurlOperation> op, double timeout) {
  auto t = std::make_unique<Transfer>();
  t->op = std::move(op);
  t->loop = loop;
  t->jar = jar;
  const HttpRequest& request = t->op->request();
  t->timeout = request.timeoutSeconds.value_or(timeout);
  t->method = support::toUpper(request.method.empty() ? std::string("GET") : request.method);
  t->url = request.url;
  const bool queryMethod = t->method == "GET" || t->method == "HEAD" || t->method == "DELETE";
  if (request.body) {
    t->body = *request.body;
    t->hasBody = true;
  } else if (!request.params.empty() && queryMethod) {
    // Joins with "&" when the URL already has a "?".
    t->url += (t->url.find('?') == std::string::npos ? "?" : "&") + http::formEncode(request.params);
  } else if (!request.params.empty() && request.fileParts.empty()) {
    t->body = http::formEncode(request.params);
    t->hasBody = true;
  }
  // A failed setup posts a failure and never enters active, so the Transfer and its handles go
  // away on return.
  if (!configure(*t)) {
    fail(*t, http_error::kUnknown);
    return;
  }
  if (curl_multi_add_handle(multi, t->easy) != CURLM_OK) {
    fail(*t, http_error::kUnknown);
    return;
  }
  active.push_back(std::move(t));
  const int now = static_cast<int>(active.size());
  running.store(now);
  // Only the worker writes peak, and it only rises: the most transfers that have ever run at once.
  if (now > peak.load()) peak.store(now);
}

// Removes the operation from all, so cancelAll() and shutdown no longer reach it once its outcome
// or release is posted.
void CurlHttpQueue::Core::forget(const std::shared_ptr<CurlOperation>& op) {
  std::lock_guard lock(mutex);
  std::erase(all, op);
}

void CurlHttpQueue::Core::fail(Transfer& t, std::int64_t code, std::optional<HttpResponse> response) {
  // Rolls the file back before posting, so a failure handler never sees a partial file.
  rollBackFile(t);
  HttpError error;
  error.code = code;
  error.description = http_error::description(code);
  error.response = std::move(response);
  loop->post([op = t.op, error = std::move(error)] { op->deliverFailure(error); });
  forget(t.op);
}

// Ends one hop in one of four ways: it drops a cancelled operation silently, reports a failure,
// starts the next redirect hop on the same Transfer, or posts the response. Every path but a
// started redirect erases `it`, so the caller must not use it afterwards.
void CurlHttpQueue::Core::finish(std::list<std::unique_ptr<Transfer>>::iterator it, CURLcode result) {
  Transfer& t = **it;
  curl_multi_remove_handle(multi, t.easy);
  if (t.file) {
    // fclose flushes buffered bytes, so a failure here can leave a short file even when curl
    // reported success.
    if (std::fclose(t.file) != 0 && result == CURLE_OK) t.failureOverride = http_error::kCannotWriteToFile;
    t.file = nullptr;
  }
  if (t.op->isCancelled()) {
    rollBackFile(t);
    // Callbacks are released on the main loop, so whatever they capture is destroyed there rather
    // than on the worker.
    loop->post([op = t.op] { op->releaseCallbacks(); });
    forget(t.op);
    active.erase(it);
    return;
  }
  // A file that could not be closed lost bytes: that is no success either.
  if (result != CURLE_OK || t.failureOverride != 0) {
    // A reason onWrite set takes precedence over curl's code, which would only be a generic write
    // error.
    fail(t, t.failureOverride != 0 ? t.failureOverride : codeForCurlError(result));
    active.erase(it);
    return;
  }
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  t.status = status;
  if (status >= 300 && status < 400) {
    char* location = nullptr;
    // A 3xx without a Location falls through and fails below with its own status.
    curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &location);
    if (location && *location) {
      if (++t.redirects > kMaxRedirects) {
        fail(t, http_error::kTooManyRedirects);
        active.erase(it);
        return;
      }
      t.url = location;
      // A 303 always, and a 301 or 302 after a POST, turn the next hop into a GET with no body;
      // 307 and 308 keep the method and body.
      if (status == 303 || ((status == 301 || status == 302) && t.method == "POST")) {
        t.method = "GET";
        t.body.clear();
        t.hasBody = false;
      }
      // The same easy handle is reconfigured and re-added, and the Transfer stays in active, so
      // the next perform runs the hop.
      if (!configure(t) || curl_multi_add_handle(multi, t.easy) != CURLM_OK) {
        fail(t, http_error::kUnknown);
        active.erase(it);
      }
      return;
    }
  }
  HttpResponse response;
  response.status = static_cast<int>(status);
  response.headers = std::move(t.headers);
  response.text = std::move(t.text);
  response.url = t.url;
  // Only a 2xx is a success: a redirect with nowhere to go, or a status
  // the protocol does not have, is a failure like a 4xx or 5xx.
  if (status < 200 || status > 299) {
    // A status from 300 to 599 becomes the error code itself, e.g. 404 fails with code 404; 1xx or
    // anything above 599 gives kBadServerResponse.
    const std::int64_t code = status >= 300 && status <= 599 ? status : http_error::kBadServerResponse;
    // The error keeps the decoded body so callers can read the server's error message.
    response.json = http::decodeJsonContainer(response.text);
    fail(t, code, std::move(response));
    active.erase(it);
    return;
  }
  if (!t.op->request().outputPath.empty() && !t.fileOpened) {
    // An empty body still leaves the file in place.
    if (std::FILE* f = std::fopen(t.op->request().outputPath.c_str(), "ab")) {
      std::fclose(f);
    } else {
      fail(t, http_error::kCannotCreateFile);
      active.erase(it);
      return;
    }
  }
  // Gives a download progress handler a final 1.0 even when no length was declared, unless 1.0 was
  // already posted.
  if (t.op->wantsDownloadProgress()) postProgress(t, true, 1.0);
  response.json = http::decodeJsonContainer(response.text);
  loop->post([op = t.op, response = std::move(response)] { op->deliverSuccess(response); });
  forget(t.op);
  active.erase(it);
}

// Under the lock, moves new operations to waiting, except freezable ones while the network is
// down; those park in frozen until the network is back, and any cancelled meanwhile are dropped
// from frozen.
std::optional<CurlHttpQueue::Core::HandedOver> CurlHttpQueue::Core::takeHandedOver() {
  std::lock_guard lock(mutex);
  if (stopping) return std::nullopt;
  while (!incoming.empty()) {
    auto op = std::move(incoming.front());
    incoming.pop_front();
    if (op->request().freezable && !networkAvailable) frozen.push_back(std::move(op));
    else waiting.push_back(std::move(op));
  }
  if (networkAvailable) {
    while (!frozen.empty()) {
      waiting.push_back(std::move(frozen.front()));
      frozen.pop_front();
    }
  }
  std::erase_if(frozen, [](const auto& op) { return op->isCancelled(); });
  // The default timeout is read each turn, so setDefaultTimeout() affects transfers started later;
  // the cancel-all flag is consumed once.
  HandedOver handed{defaultTimeout, cancelAllRequested};
  cancelAllRequested = false;
  return handed;
}

// Runs after takeHandedOver() moved new work into waiting, so an operation enqueued between
// cancelAll() and this turn is cancelled too.
void CurlHttpQueue::Core::markEverythingCancelled() {
  for (auto& op : waiting) op->markCancelled();
  for (auto& t : active) t->op->markCancelled();
}

// Cancelled operations still waiting are released without a callback; cancelled active ones go
// through finish(), which rolls back their file.
void CurlHttpQueue::Core::dropCancelled() {
  for (auto it = waiting.begin(); it != waiting.end();) {
    if ((*it)->isCancelled()) {
      loop->post([op = *it] { op->releaseCallbacks(); });
      forget(*it);
      it = waiting.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = active.begin(); it != active.end();) {
    // next is taken first because finish() erases the current element.
    auto next = std::next(it);
    if ((*it)->op->isCancelled()) finish(it, CURLE_ABORTED_BY_CALLBACK);
    it = next;
  }
}

void CurlHttpQueue::Core::startWaiting(double timeout) {
  // Starts in order while there are free slots; a start that fails never enters active, so the
  // loop moves on to the next operation.
  while (static_cast<int>(active.size()) < maxConcurrent && !waiting.empty()) {
    auto op = std::move(waiting.front());
    waiting.pop_front();
    startTransfer(std::move(op), timeout);
  }
}

// curl_multi_perform drives every transfer without blocking; each CURLMSG_DONE is matched back to
// its Transfer by easy handle.
void CurlHttpQueue::Core::transferAndCollect(CURLM* m) {
  int stillRunning = 0;
  curl_multi_perform(m, &stillRunning);
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(m, &queued)) {
    if (msg->msg != CURLMSG_DONE) continue;
    const CURLcode result = msg->data.result;
    auto it = std::find_if(active.begin(), active.end(), [&](const auto& t) { return t->easy == msg->easy_handle; });
    if (it != active.end()) finish(it, result);
  }
}

// Progress is skipped during a redirect hop, whose length is not that of the final body. A
// transfer idle longer than its timeout fails, e.g. no bytes for 31 s under a 30 s timeout.
void CurlHttpQueue::Core::reportProgressAndTimeOuts(CURLM* m) {
  const auto now = SteadyClock::now();
  for (auto it = active.begin(); it != active.end();) {
    auto next = std::next(it);
    Transfer& t = **it;
    if (t.op->wantsDownloadProgress() || t.op->wantsUploadProgress()) {
      curl_off_t dlTotal = 0, dlNow = 0, ulTotal = 0, ulNow = 0;
      curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &dlTotal);
      curl_easy_getinfo(t.easy, CURLINFO_SIZE_DOWNLOAD_T, &dlNow);
      curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_UPLOAD_T, &ulTotal);
      curl_easy_getinfo(t.easy, CURLINFO_SIZE_UPLOAD_T, &ulNow);
      const bool redirecting = t.status >= 300 && t.status < 400;
      if (t.op->wantsDownloadProgress() && dlTotal > 0 && !redirecting) {
        postProgress(t, true, std::min(1.0, static_cast<double>(dlNow) / static_cast<double>(dlTotal)));
      }
      if (t.op->wantsUploadProgress() && ulTotal > 0) {
        postProgress(t, false, std::min(1.0, static_cast<double>(ulNow) / static_cast<double>(ulTotal)));
      }
    }
    const double idle = std::chrono::duration<double>(now - t.lastActivity).count();
    if (idle > t.timeout) {
      // The handle leaves the multi before fail() and erase, since the Transfer's destructor
      // cleans up the easy handle.
      curl_multi_remove_handle(m, t.easy);
      fail(t, http_error::kTimedOut);
      active.erase(it);
    }
    it = next;
  }
}

void CurlHttpQueue::Core::waitForActivity(CURLM* m, double timeout) {
  // Sockets and curl_multi_wakeup() end the wait at once; the bound only
  // paces progress reports and idle time-outs.
  double shortestTimeout = timeout;
  for (const auto& t : active) shortestTimeout = std::min(shortestTimeout, t->timeout);
  // With transfers running, polls every tenth of the shortest timeout, kept between 5 and 100 ms:
  // a 30 s timeout gives 100 ms and 0.3 s gives 30 ms. An idle worker waits up to a second.
  int pollMs = active.empty() ? 1000 : static_cast<int>(std::clamp(shortestTimeout * 1000 / 10, 5.0, 100.0));
  // curl's own timers (connection phases, retries) may want it back sooner.
  long curlMs = -1;
  curl_multi_timeout(m, &curlMs);
  if (curlMs >= 0) pollMs = std::min(pollMs, static_cast<int>(curlMs));
  curl_multi_poll(m, nullptr, 0, pollMs, nullptr);
}

// One turn of the worker: take what other threads handed over, drop what
// was cancelled, start what fits, let libcurl move bytes, deliver what
// ended, report progress and time-outs, then sleep until a socket, a timer
// of libcurl or a wake-up (new work, a cancel, shutdown) needs the worker.
void CurlHttpQueue::Core::run() {
  CURLM* m = curl_multi_init();
  {
    std::lock_guard lock(mutex);
    // Published under the lock; the constructor spins until it appears.
    multi = m;
  }
  for (;;) {
    const auto handed = takeHandedOver();
    // Stopping ends the loop before any new work starts.
    if (!handed) break;
    if (handed->cancelEverything) markEverythingCancelled();
    dropCancelled();
    startWaiting(handed->timeout);
    transferAndCollect(m);
    reportProgressAndTimeOuts(m);
    // Published after each turn so runningCount() drops for transfers that ended during it.
    running.store(static_cast<int>(active.size()));
    waitForActivity(m, handed->timeout);
  }

  // Shutting down: every operation ends cancelled, with no callback.
  for (auto& t : active) {
    t->op->markCancelled();
    curl_multi_remove_handle(m, t->easy);
    // Partial downloads are rolled back even though no failure is reported.
    rollBackFile(*t);
  }
  active.clear();
  for (auto& op : waiting) op->markCancelled();
  waiting.clear();
  {
    std::lock_guard lock(mutex);
    for (auto& op : incoming) op->markCancelled();
    for (auto& op : frozen) op->markCancelled();
    for (auto& op : all) op->markCancelled();
    incoming.clear();
    frozen.clear();
    all.clear();
    // Cleared before curl_multi_cleanup so no later wake-up uses the freed handle.
    multi = nullptr;
  }
  curl_multi_cleanup(m);
}

CurlHttpQueue::CurlHttpQueue(std::shared_ptr<MainLoop> loop, std::shared_ptr<CookieJar> cookieJar,
                             int maxConcurrent)
    : core_(std::make_shared<Core>()) {
  initCurlOnce();
  core_->loop = std::move(loop);
  core_->jar = std::move(cookieJar);
  // At least one transfer runs at a time, even for a zero or negative argument.
  core_->maxConcurrent = std::max(1, maxConcurrent);
  // The worker keeps the core by plain pointer: the destructor joins it
  // before the core can go.
  Core* core = core_.get();
  core_->thread = std::thread([core] { core->run(); });
  // Wait until the multi handle exists, so that wake-ups are never lost.
  for (;;) {
    {
      std::lock_guard lock(core_->mutex);
      if (core_->multi) break;
    }
    std::this_thread::yield();
  }
}

// Marks every known operation cancelled, wakes the worker and joins it, and run() discards the
// rest. Tasks already posted still run, but each delivery sees the cancel flag and does nothing.
CurlHttpQueue::~CurlHttpQueue() {
  {
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
    for (auto& op : core_->all) op->markCancelled();
    if (core_->multi) curl_multi_wakeup(core_->multi);
  }
  core_->thread.join();
}

// Returns the operation at once. After destruction has begun it comes back already cancelled and
// never runs; otherwise it joins incoming and all under the lock and the worker is woken.
std::shared_ptr<HttpOperation> CurlHttpQueue::enqueue(HttpRequest request, Completion completion,
                                                      Failure failure) {
  auto op = std::make_shared<CurlOperation>(std::move(request), std::move(completion), std::move(failure),
                                            core_);
  std::lock_guard lock(core_->mutex);
  if (core_->stopping) {
    op->markCancelled();
    return op;
  }
  core_->incoming.push_back(op);
  core_->all.push_back(op);
  if (core_->multi) curl_multi_wakeup(core_->multi);
  return op;
}

// true releases frozen operations on the worker's next turn; false only holds back freezable
// operations handed over afterwards.
void CurlHttpQueue::setNetworkAvailable(bool available) {
  std::lock_guard lock(core_->mutex);
  core_->networkAvailable = available;
  if (core_->multi) curl_multi_wakeup(core_->multi);
}

bool CurlHttpQueue::isNetworkAvailable() const {
  std::lock_guard lock(core_->mutex);
  return core_->networkAvailable;
}

// Requests with their own timeoutSeconds ignore it, and transfers already running keep their
// timeout.
void CurlHttpQueue::setDefaultTimeout(double seconds) {
  std::lock_guard lock(core_->mutex);
  core_->defaultTimeout = seconds;
}

// Marks now, so isCancelled() answers at once, and sets the flag so the worker also marks what it
// takes in on its next turn.
void CurlHttpQueue::cancelAll() {
  std::lock_guard lock(core_->mutex);
  for (auto& op : core_->all) op->markCancelled();
  core_->cancelAllRequested = true;
  if (core_->multi) curl_multi_wakeup(core_->multi);
}

// Lock-free reads of counters the worker updates; the value may lag by up to one worker turn.
int CurlHttpQueue::runningCount() const { return core_->running.load(); }
int CurlHttpQueue::peakRunningCount() const { return core_->peak.load(); }

}  // namespace quizdeck::platform::desktop
