// The libcurl request queue against a small in-process loopback server.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/CookieJar.h"
#include "platform/HttpQueue.h"
#include "platform/desktop/CurlHttpQueue.h"
#include "support/FileUtil.h"
#include "testing/HeadlessTest.h"

namespace quizdeck {
namespace {

using platform::HttpError;
using platform::HttpRequest;
using platform::HttpResponse;
using platform::desktop::CurlHttpQueue;
namespace http_error = platform::http_error;

class LoopbackServer {
 public:
  LoopbackServer() {
    // Binding happens before the listen thread starts, so port_ is known as soon as the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~LoopbackServer() {
    server_.stop();
    thread_.join();
  }
  httplib::Server& server() { return server_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  // Same server and port under another host name, for behaviour keyed on host such as cookies.
  std::string localhostUrl(const std::string& path) const {
    return "http://localhost:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// Waits for something the server thread does (the main loop wakes only for
// posted tasks, so loop().runUntil cannot see it).
bool waitFor(const std::function<bool()>& condition) {
  // Polls every millisecond for at most five seconds; false means the condition never held.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A loopback port nobody listens on.
int closedPort() {
  // Binding to port 0 lets the kernel pick a free loopback port. The port is read back with
  // getsockname and the socket is closed, so nothing listens there afterwards.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Collects whichever callback fires. calls counts both callbacks, so tests can check for exactly
// one call, or for none after cancellation.
struct Outcome {
  std::optional<HttpResponse> response;
  std::optional<HttpError> error;
  int calls = 0;
  bool done() const { return calls > 0; }
};

class HttpQueueTest : public testing::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The jar shares the headless platform's clock, and the queue delivers to its loop; each test
    // gets a fresh pair.
    jar_ = std::make_shared<platform::CookieJar>(platform().clock);
    queue_ = std::make_unique<CurlHttpQueue>(platform().loop, jar_);
  }
  void TearDown() override {
    // The queue is destroyed before the base class tears down the loop it posts to.
    queue_.reset();
    HeadlessTest::TearDown();
  }

  // Both callbacks hold outcome by reference, so outcome must outlive delivery. The returned
  // handle allows cancel and status checks.
  std::shared_ptr<platform::HttpOperation> send(HttpRequest request, Outcome& outcome) {
    return queue_->enqueue(
        std::move(request),
        [&outcome](const HttpResponse& r) {
          outcome.response = r;
          ++outcome.calls;
        },
        [&outcome](const HttpError& e) {
          outcome.error = e;
          ++outcome.calls;
        });
  }
  // Sends the request and runs the main loop until a callback fires. If the loop gives up, the
  // failure is recorded but the outcome is still returned.
  Outcome fetch(HttpRequest request) {
    Outcome outcome;
    send(std::move(request), outcome);
    EXPECT_TRUE(loop().runUntil([&] { return outcome.done(); }));
    return outcome;
  }
  static HttpRequest get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
  }

  LoopbackServer server_;
  std::shared_ptr<platform::CookieJar> jar_;
  std::unique_ptr<CurlHttpQueue> queue_;
};

TEST_F(HttpQueueTest, GetDecodesJsonAndCallsBackOnlyFromTheMainLoop) {
  server_.server().Get("/list", [](const httplib::Request& req, httplib::Response& res) {
    res.set_header("X-Echo", req.get_param_value("q"));
    res.set_content(R"({"data":[1,2]})", "application/json");
  });
  HttpRequest request = get(server_.url("/list"));
  // The value has a space and an ampersand, so the echo shows it was encoded by the queue and
  // decoded by the server intact.
  request.params = {{"q", "a b&c"}};
  Outcome outcome;
  auto op = send(request, outcome);
  // No callback runs inside enqueue; delivery happens only when the loop runs.
  EXPECT_EQ(outcome.calls, 0);
  ASSERT_TRUE(loop().runUntil([&] { return outcome.done(); }));
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->status, 200);
  // The server sets X-Echo but the lookup uses lower case, so header lookup ignores case.
  EXPECT_EQ(outcome.response->header("x-echo"), "a b&c");
  ASSERT_TRUE(outcome.response->json);
  EXPECT_EQ((*outcome.response->json)["data"][1], 2);
  EXPECT_TRUE(op->isFinished());
  EXPECT_FALSE(op->isCancelled());
}

TEST_F(HttpQueueTest, TextThatIsNotAJsonContainerStaysText) {
  server_.server().Get("/s", [](const httplib::Request&, httplib::Response& res) {
    // A JSON string literal parses as JSON but is not an object or array, so only text is kept.
    res.set_content("\"just a string\"", "application/json");
  });
  const Outcome outcome = fetch(get(server_.url("/s")));
  ASSERT_TRUE(outcome.response);
  EXPECT_EQ(outcome.response->text, "\"just a string\"");
  EXPECT_FALSE(outcome.response->json);
}

TEST_F(HttpQueueTest, PostSendsCustomBodyFormAndMultipart) {
  std::mutex mutex;
  std::vector<std::string> seen;
  server_.server().Post("/echo", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    std::string line = req.get_header_value("Content-Type") + "|" + req.body;
    if (req.is_multipart_form_data()) {
      line = "multipart|" + req.get_file_value("app_id").content + "|" + req.get_file_value("myfile").filename +
             "|" + req.get_file_value("myfile").content_type + "|" + req.get_file_value("myfile").content;
    }
    seen.push_back(line);
    res.set_content("ok", "text/plain");
  });
  HttpRequest custom = get(server_.url("/echo"));
  custom.method = "POST";
  // The expected Content-Type shows that a charset is appended to the given type.
  custom.setCustomBody(R"(["u1","d1"])", "application/json");
  HttpRequest form = get(server_.url("/echo"));
  // The method is lower case, yet the route answers only POST, so the method name is matched
  // regardless of case.
  form.method = "post";
  // With params alone a POST is url-encoded, with the space as %20 and & as %26. With fileParts
  // added, params become plain multipart parts next to the file.
  form.params = {{"a", "1 2"}, {"b", "&"}};
  HttpRequest multipart = get(server_.url("/echo"));
  multipart.method = "POST";
  multipart.params = {{"app_id", "40007"}};
  // The content starts with NUL bytes, so its length of 7 is given explicitly, checking that
  // binary parts are not cut at the first zero.
  multipart.fileParts = {{"myfile", "photo.jpg", "application/octet-stream", std::string("\0\1bytes", 7)}};
  for (auto* r : {&custom, &form, &multipart}) EXPECT_TRUE(fetch(*r).response);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], R"(application/json; charset=utf-8|["u1","d1"])");
  EXPECT_EQ(seen[1], "application/x-www-form-urlencoded|a=1%202&b=%26");
  EXPECT_EQ(seen[2], "multipart|40007|photo.jpg|application/octet-stream|" + std::string("\0\1bytes", 7));
}

TEST_F(HttpQueueTest, FailuresCarryStatusOrUrlLoadingCode) {
  server_.server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content(R"({"why":"gone"})", "application/json");
  });
  server_.server().Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
  server_.server().Get("/short", [](const httplib::Request&, httplib::Response& res) {
    // Declares 1000 bytes, writes 400, then returns false on the next call, so the body ends short
    // of its declared length.
    res.set_content_provider(1000, "application/octet-stream",
                             [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;  // drop the connection half-way
                               sink.write(std::string(400, 'x').data(), 400);
                               return true;
                             });
  });
  server_.server().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
    // Sleeps longer than the 0.3 s timeout set below, so the request times out before any byte
    // arrives.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    res.set_content("late", "text/plain");
  });
  struct Case {
    std::string name;
    std::string url;
    std::int64_t code;
  };
  // HTTP failures carry their status as the code, while transport failures carry the http_error
  // constants.
  const std::vector<Case> cases = {
      {"http 404", server_.url("/missing"), 404},
      {"http 500", server_.url("/broken"), 500},
      {"cut short", server_.url("/short"), http_error::kNetworkConnectionLost},
      {"refused", "http://127.0.0.1:" + std::to_string(closedPort()) + "/", http_error::kCannotConnectToHost},
      {"file scheme", "file:///etc/passwd", http_error::kUnsupportedUrl},
      {"idle time-out", server_.url("/slow"), http_error::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HttpRequest request = get(c.url);
    // Short enough to trip the slow route's delay, while the quick routes still answer in time.
    request.timeoutSeconds = 0.3;
    const Outcome outcome = fetch(request);
    EXPECT_EQ(outcome.calls, 1);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, c.code);
    EXPECT_FALSE(outcome.error->description.empty());
  }
  // A 404 error also carries the response, with its JSON body already decoded.
  const Outcome notFound = fetch(get(server_.url("/missing")));
  ASSERT_TRUE(notFound.error && notFound.error->response);
  EXPECT_EQ((*notFound.error->response->json)["why"], "gone");
}

TEST_F(HttpQueueTest, DownloadAppendsToAnExistingFileAndOnlySuccessfulBodies) {
  server_.server().Get("/pkg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(200'000, 'b'), "application/zip");
  });
  server_.server().Get("/nope", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    res.set_content("not here", "text/plain");
  });
  const std::filesystem::path file = platform().paths->documentsDir() / "pkg.zip";
  // The file already holds seven bytes, partial, so the download is expected to append after them.
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream(file) << "partial"; }

  std::vector<double> progress;
  HttpRequest request = get(server_.url("/pkg"));
  request.outputPath = file.string();
  request.downloadProgress = [&](double f) { progress.push_back(f); };
  const Outcome ok = fetch(request);
  ASSERT_TRUE(ok.response);
  EXPECT_TRUE(ok.response->text.empty());
  // 7 existing bytes plus 200,000 downloaded gives 200,007.
  EXPECT_EQ(std::filesystem::file_size(file), 7u + 200'000u);
  EXPECT_EQ(support::readFile(file)->substr(0, 8), "partialb");
  ASSERT_FALSE(progress.empty());
  // Progress fractions never go down and end at exactly 1.0.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);

  HttpRequest missing = get(server_.url("/nope"));
  missing.outputPath = file.string();
  const Outcome failed = fetch(missing);
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, 404);
  EXPECT_EQ(std::filesystem::file_size(file), 7u + 200'000u);  // an error page never lands in the package
}

TEST_F(HttpQueueTest, DownloadsStopAtTheirCapOrTheDiskMarginAndLeaveNothingBehind) {
  constexpr std::size_t kChunk = 64 * 1024;
  // A server that keeps streaming (chunked, no length): 8 MB here, but it
  // could go on for ever.
  server_.server().Get("/stream", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/zip", [](std::size_t offset, httplib::DataSink& sink) {
      // 8 MiB in 128 chunks of 64 KiB, then the stream ends.
      if (offset >= 8u * 1024 * 1024) {
        sink.done();
        return true;
      }
      const std::string chunk(kChunk, 'z');
      return sink.write(chunk.data(), chunk.size());
    });
  });
  server_.server().Get("/declared", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(std::string(2u * 1024 * 1024, 'd'), "application/zip");
  });
  const std::filesystem::path dir = platform().paths->documentsDir();
  std::filesystem::create_directories(dir);
  struct Case {
    const char* name;
    const char* path;
    std::optional<std::uint64_t> maxBytes;
    std::optional<std::uint64_t> margin;
    std::int64_t code;
  };
  // A 1 MiB cap stops both the 8 MiB stream and the 2 MiB declared body. A free-space margin of
  // 2^62 bytes exceeds any disk, so both routes fail with kOutOfSpace.
  const Case cases[] = {
      {"endless stream past its cap", "/stream", 1024 * 1024, std::nullopt, http_error::kDataLengthExceedsMaximum},
      {"declared length past the cap", "/declared", 1024 * 1024, std::nullopt, http_error::kDataLengthExceedsMaximum},
      {"stream into a disk kept free", "/stream", std::nullopt, std::uint64_t{1} << 62, http_error::kOutOfSpace},
      {"declared length into a disk kept free", "/declared", std::nullopt, std::uint64_t{1} << 62,
       http_error::kOutOfSpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs once without a prior file and once with one, covering both outcomes: a new file
    // removed, and an old file left with only its earlier bytes.
    for (const bool existed : {false, true}) {
      const std::filesystem::path file = dir / "capped.zip";
      std::filesystem::remove(file);
      if (existed) std::ofstream(file) << "earlier";
      HttpRequest request = get(server_.url(c.path));
      request.outputPath = file.string();
      request.maxDownloadBytes = c.maxBytes;
      request.minFreeDiskBytes = c.margin;
      const Outcome outcome = fetch(request);
      ASSERT_TRUE(outcome.error);
      EXPECT_EQ(outcome.error->code, c.code);
      EXPECT_FALSE(outcome.error->description.empty());
      // Whatever the transfer appended is gone; what was there stays.
      if (existed) {
        EXPECT_EQ(support::readFile(file), "earlier");
      } else {
        EXPECT_FALSE(std::filesystem::exists(file));
      }
    }
  }
  // Within its cap the same stream completes.
  const std::filesystem::path file = dir / "whole.zip";
  HttpRequest request = get(server_.url("/stream"));
  request.outputPath = file.string();
  // A cap equal to the full 8 MiB is not exceeded, so a body exactly at the cap succeeds.
  request.maxDownloadBytes = 8u * 1024 * 1024;
  EXPECT_TRUE(fetch(request).response);
  EXPECT_EQ(std::filesystem::file_size(file), 8u * 1024 * 1024);
}

TEST_F(HttpQueueTest, OnlyA2xxIsASuccess) {
  // A 302 without a Location header cannot be followed, so it is reported as an error with code
  // 302.
  server_.server().Get("/nowhere", [](const httplib::Request&, httplib::Response& res) { res.status = 302; });
  server_.server().Get("/odd", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.get_param_value("status"));
    res.set_content(R"({"header":{"message_code":10000}})", "application/json");
  });
  struct Case {
    const char* name;
    std::string url;
    std::int64_t code;
  };
  // Statuses 600 and 999 fall outside the HTTP range and are reported as a bad server response
  // rather than as their number.
  const Case cases[] = {
      {"redirect without a Location", server_.url("/nowhere"), 302},
      {"status 600", server_.url("/odd?status=600"), http_error::kBadServerResponse},
      {"status 999", server_.url("/odd?status=999"), http_error::kBadServerResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path file = platform().paths->documentsDir() / "odd.bin";
    std::filesystem::create_directories(file.parent_path());
    HttpRequest request = get(c.url);
    request.outputPath = file.string();
    const Outcome outcome = fetch(request);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, c.code);
    EXPECT_FALSE(std::filesystem::exists(file)) << "a failure leaves no file";
  }
}

TEST_F(HttpQueueTest, RunsAtMostSixAtOnceAndFinishesTheRest) {
  std::atomic<int> inFlight{0};
  std::atomic<int> peak{0};
  // Twelve server threads, so the server is not what limits concurrency and the observed peak
  // reflects the queue.
  server_.server().new_task_queue = [] { return new httplib::ThreadPool(12); };
  server_.server().Get("/wait", [&](const httplib::Request&, httplib::Response& res) {
    const int now = ++inFlight;
    int seen = peak.load();
    // Raises peak to now unless another thread already stored a higher value;
    // compare_exchange_weak reloads seen on failure.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    // Holding each request for 150 ms makes the ten requests overlap enough to reach the queue's
    // limit.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    --inFlight;
    res.set_content("ok", "text/plain");
  });
  std::vector<Outcome> outcomes(10);
  for (auto& outcome : outcomes) send(get(server_.url("/wait")), outcome);
  ASSERT_TRUE(loop().runUntil([&] {
    return std::all_of(outcomes.begin(), outcomes.end(), [](const Outcome& o) { return o.done(); });
  }));
  for (const auto& outcome : outcomes) EXPECT_TRUE(outcome.response);
  // Ten requests against a limit of six: six run together and the remaining four start as slots
  // free.
  EXPECT_EQ(peak.load(), 6);
  EXPECT_EQ(queue_->peakRunningCount(), 6);
}

TEST_F(HttpQueueTest, CancelledOperationCallsNeitherCallback) {
  std::atomic<int> hits{0};
  server_.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    res.set_content("late", "text/plain");
  });
  server_.server().Get("/fast", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("fast", "text/plain");
  });
  Outcome running, queuedThenCancelled, other;
  auto op = send(get(server_.url("/slow")), running);
  // Waits until the first request is inside the handler, so the cancel hits a transfer already
  // running.
  ASSERT_TRUE(waitFor([&] { return hits.load() == 1; }));
  op->cancel();
  // The second request is cancelled right after enqueue, before any answer can come back.
  auto never = send(get(server_.url("/slow")), queuedThenCancelled);
  never->cancel();
  send(get(server_.url("/fast")), other);
  ASSERT_TRUE(loop().runUntil([&] { return other.done(); }));
  // Sleeps past the 300 ms handler so any late completion would already be posted, then drains the
  // loop before checking that nothing was delivered.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  loop().runUntilIdle();
  // If a callback leaked, the failure message shows its error code.
  EXPECT_EQ(running.calls, 0) << (running.error ? running.error->code : 0);
  EXPECT_EQ(queuedThenCancelled.calls, 0);
  EXPECT_TRUE(op->isCancelled());
  EXPECT_TRUE(op->isFinished());
}

TEST_F(HttpQueueTest, FreezableRequestWaitsForTheNetwork) {
  std::atomic<int> uploads{0};
  server_.server().Post("/upload", [&](const httplib::Request&, httplib::Response& res) {
    ++uploads;
    res.set_content("{}", "application/json");
  });
  server_.server().Get("/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("pong", "text/plain");
  });
  // With the network marked down, freezable requests are held while others still go out.
  queue_->setNetworkAvailable(false);
  HttpRequest upload = get(server_.url("/upload"));
  upload.method = "POST";
  upload.freezable = true;
  // A file part makes this a multipart upload; its progress must reach 1.0 once the held request
  // is sent.
  upload.fileParts = {{"myfile", "a.txt", "application/octet-stream", std::string(50'000, 'u')}};
  std::vector<double> progress;
  upload.uploadProgress = [&](double f) { progress.push_back(f); };
  Outcome frozen;
  send(upload, frozen);
  // A request that is not freezable still goes out and is answered.
  const Outcome ping = fetch(get(server_.url("/ping")));
  EXPECT_TRUE(ping.response);
  EXPECT_EQ(uploads.load(), 0);
  EXPECT_EQ(frozen.calls, 0);

  // Marking the network available releases the held upload, which the server then sees exactly
  // once.
  queue_->setNetworkAvailable(true);
  ASSERT_TRUE(loop().runUntil([&] { return frozen.done(); }));
  EXPECT_TRUE(frozen.response);
  EXPECT_EQ(uploads.load(), 1);
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

TEST_F(HttpQueueTest, CookiesComeFromAndGoToTheJarPerHost) {
  std::mutex mutex;
  std::vector<std::string> cookieHeaders;
  server_.server().Get("/login", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Set-Cookie", "CASTGC=tgt; Path=/; HttpOnly");
    // The login answer sets a cookie and redirects. The queue follows the redirect, and /home must
    // receive the cookie on the same host.
    res.set_redirect("/home");
  });
  server_.server().Get("/home", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    cookieHeaders.push_back(req.get_header_value("Cookie"));
    res.set_content("home", "text/plain");
  });
  std::vector<platform::CookieChange> changes;
  jar_->addObserver([&](const platform::CookieChange& c) {
    std::lock_guard lock(mutex);
    changes.push_back(c);
  });
  const Outcome login = fetch(get(server_.url("/login")));
  ASSERT_TRUE(login.response);
  EXPECT_EQ(login.response->text, "home");
  // response->url is the final URL after the redirect, not the one requested.
  EXPECT_EQ(login.response->url, server_.url("/home"));
  // The same server under another host name gets no cookie of 127.0.0.1.
  EXPECT_TRUE(fetch(get(server_.localhostUrl("/home"))).response);
  // The same mutex guards both vectors against the handler and observer threads.
  std::lock_guard lock(mutex);
  EXPECT_EQ(cookieHeaders, (std::vector<std::string>{"CASTGC=tgt", ""}));
  ASSERT_EQ(jar_->cookies().size(), 1u);
  EXPECT_EQ(jar_->cookies()[0].domain, "127.0.0.1");
  EXPECT_TRUE(jar_->cookies()[0].httpOnly);
  // One change only: the cookie is set once and nothing else touches the jar.
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].cookie.value, "tgt");
}

TEST_F(HttpQueueTest, DestroyingTheQueueSilencesEveryOperation) {
  std::atomic<int> hits{0};
  server_.server().Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
    ++hits;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    res.set_content("late", "text/plain");
  });
  Outcome a, b;
  auto op = send(get(server_.url("/slow")), a);
  send(get(server_.url("/slow")), b);
  // Waits until at least one request is inside the server, so the queue is destroyed mid-transfer.
  ASSERT_TRUE(waitFor([&] { return hits.load() >= 1; }));
  // Destroying the queue cancels both operations, while the handle held in op stays usable.
  queue_.reset();
  // Outlasts the 200 ms handler, so any callback that slipped through would be posted before the
  // loop is drained.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  loop().runUntilIdle();
  EXPECT_EQ(a.calls + b.calls, 0);
  EXPECT_TRUE(op->isCancelled());
  op->cancel();  // harmless after the queue is gone
}

}  // namespace
}  // namespace quizdeck
