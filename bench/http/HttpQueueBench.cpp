// The cost the request queue adds to a loopback GET over a bare libcurl easy
// transfer, both against the same in-process server in the same run. The
// figure to read is the ratio of the two medians (queue / bare).

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <memory>
#include <thread>

#include "platform/CookieJar.h"
#include "platform/desktop/CurlHttpQueue.h"
#include "platform/headless/ManualMainLoop.h"
#include "platform/headless/VirtualClock.h"

namespace {

struct Server {
  Server() {
    server.Get("/ping", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"ok":true})", "application/json");
    });
    // Without it Nagle and delayed acknowledgements dominate every figure.
    server.set_tcp_nodelay(true);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
  }
  ~Server() {
    server.stop();
    thread.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port) + "/ping"; }
  httplib::Server server;
  int port = 0;
  std::thread thread;
};

Server& server() {
  static Server instance;
  return instance;
}

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

void BM_BareCurlEasyGet(benchmark::State& state) {
  CURL* easy = curl_easy_init();
  const std::string url = server().url();
  std::string body;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  for (auto _ : state) {
    body.clear();
    if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("transfer failed");
    benchmark::DoNotOptimize(body);
  }
  curl_easy_cleanup(easy);
}

void BM_QueueGet(benchmark::State& state) {
  auto clock = std::make_shared<quizdeck::platform::headless::VirtualClock>();
  auto loop = std::make_shared<quizdeck::platform::headless::ManualMainLoop>(clock);
  auto jar = std::make_shared<quizdeck::platform::CookieJar>(clock);
  quizdeck::platform::desktop::CurlHttpQueue queue(loop, jar);
  const std::string url = server().url();
  for (auto _ : state) {
    bool done = false;
    quizdeck::platform::HttpRequest request;
    request.url = url;
    queue.enqueue(
        std::move(request), [&](const quizdeck::platform::HttpResponse&) { done = true; },
        [&](const quizdeck::platform::HttpError&) {
          done = true;
          state.SkipWithError("transfer failed");
        });
    loop->runUntil([&] { return done; }, 10.0);
  }
}

BENCHMARK(BM_BareCurlEasyGet)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_QueueGet)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
