// The cost the request queue adds to a loopback GET over a bare libcurl easy
// transfer, both against the same in-process server in the same run. After
// the usual table it prints the two medians, what the queue adds to one
// request and their ratio (queue / bare); the goal is at most 0.15 ms added.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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
  // The same request on the wire as the queue's: it accepts every encoding
  // libcurl decodes, so the server answers both in the same way.
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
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

// The console table, keeping the median real time of each benchmark.
class MedianReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians[run.run_name.function_name] = run.GetAdjustedRealTime() * toMilliseconds(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;  // milliseconds per request

 private:
  static double toMilliseconds(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-6;
      case benchmark::kMicrosecond: return 1e-3;
      case benchmark::kMillisecond: return 1.0;
      case benchmark::kSecond: return 1e3;
    }
    return 1.0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto bare = reporter.medians.find("BM_BareCurlEasyGet");
  const auto queued = reporter.medians.find("BM_QueueGet");
  if (bare == reporter.medians.end() || queued == reporter.medians.end() || bare->second <= 0) return 0;
  const double added = queued->second - bare->second;
  std::printf("\nloopback GET, median: bare libcurl %.3f ms, through the queue %.3f ms\n", bare->second,
              queued->second);
  std::printf("queue overhead: %+.3f ms per request, ratio queue/bare %.2f (goal: at most 0.150 ms added)\n",
              added, queued->second / bare->second);
  return 0;
}
