// Holds many concurrent signed gateway calls against a running sandbox and
// reports throughput and latency. Loopback only; every loop is bounded.
//   quizdeck-sandbox-loadtest PORT [CLIENTS=200] [CALLS_PER_CLIENT=25]

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SandboxCrypto.h"

namespace {

constexpr const char* kAppKey = "tkpa5820";

long long nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  using quizdeck::sandbox::desEncryptHex;
  using quizdeck::sandbox::md5Hex;
  if (argc < 2) {
    std::fprintf(stderr, "usage: quizdeck-sandbox-loadtest PORT [CLIENTS] [CALLS_PER_CLIENT]\n");
    return 2;
  }
  const int port = std::atoi(argv[1]);
  const int clients = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 1000) : 200;
  const int callsPerClient = argc > 3 ? std::clamp(std::atoi(argv[3]), 1, 10000) : 25;

  httplib::Client setup("127.0.0.1", port);
  auto keyReply = setup.Get("/external-gateway/40007/u1001/" + desEncryptHex(std::to_string(nowMs()), kAppKey));
  if (!keyReply || keyReply->status != 200) {
    std::fprintf(stderr, "no session key from 127.0.0.1:%d\n", port);
    return 1;
  }
  const std::string key = keyReply->body;
  const std::string body = R"(["u1001","LOADTEST-DEVICE"])";
  const std::string path = "/external-gateway/" + key + "/40007/40016/qzdeck.appservice.myexam.getmyexamlistnew/snapshot/" +
                           md5Hex(body + "#" + key + "#" + kAppKey);

  std::atomic<int> errors{0};
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client http("127.0.0.1", port);
      http.set_keep_alive(true);
      http.set_read_timeout(30, 0);
      http.set_connection_timeout(30, 0);
      auto& mine = latencies[static_cast<size_t>(c)];
      ++ready;
      while (!go) std::this_thread::yield();
      for (int i = 0; i < callsPerClient; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto reply = http.Post(path, body, "application/json; charset=utf-8");
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!reply || reply->status != 200 || reply->body.find("\"message_code\":10000") == std::string::npos) {
          if (++errors <= 5) {
            std::fprintf(stderr, "call failed: %s\n",
                         reply ? ("HTTP " + std::to_string(reply->status) + " " + reply->body.substr(0, 120)).c_str()
                               : httplib::to_string(reply.error()).c_str());
          }
        }
        mine.push_back(ms);
      }
    });
  }
  while (ready < clients) std::this_thread::yield();
  const auto started = std::chrono::steady_clock::now();
  go = true;
  for (auto& thread : threads) thread.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

  std::vector<double> all;
  for (const auto& list : latencies) all.insert(all.end(), list.begin(), list.end());
  std::sort(all.begin(), all.end());
  auto percentile = [&all](double p) { return all[std::min(all.size() - 1, static_cast<size_t>(p * all.size()))]; };
  std::printf("clients %d, calls %zu, errors %d, %.2f s, %.0f requests/s, p50 %.1f ms, p99 %.1f ms, max %.1f ms\n",
              clients, all.size(), errors.load(), seconds, static_cast<double>(all.size()) / seconds, percentile(0.50),
              percentile(0.99), all.back());
  return errors == 0 ? 0 : 1;
}
