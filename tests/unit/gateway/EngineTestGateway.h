#pragma once
// A loopback stand-in for the gateway, the static server and the update
// server, for the engine's tests: it records every request and answers with
// replies a test can change at any time. Installs a headless platform with
// a real CurlHttpQueue and CookieJar.

#include <httplib.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/CookieJar.h"
#include "platform/desktop/CurlHttpQueue.h"
#include "testing/HeadlessTest.h"

namespace quizdeck::testing {

struct RecordedRequest {
  std::string method;
  std::string path;
  std::string body;
  std::string contentType;
};

class EngineTestGateway {
 public:
  struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
  };

  EngineTestGateway() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      Reply reply;
      {
        std::lock_guard lock(mutex_);
        std::string body = req.body;
        // httplib takes multipart bodies apart: record them as name|filename|content lines.
        for (const auto& [name, part] : req.files) body += name + "|" + part.filename + "|" + part.content + "\n";
        requests_.push_back({req.method, req.path, body, req.get_header_value("Content-Type")});
        reply = respond_ ? respond_(requests_.back()) : Reply{};
      }
      if (reply.status == 0) {  // drop the connection without an answer
        res.set_content_provider(100, "text/plain", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return;
      }
      res.status = reply.status;
      res.set_content(reply.body, reply.contentType);
    };
    server_.Get(".*", handler);
    server_.Post(".*", handler);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::yield();
  }
  ~EngineTestGateway() {
    server_.stop();
    thread_.join();
  }

  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void respond(std::function<Reply(const RecordedRequest&)> fn) {
    std::lock_guard lock(mutex_);
    respond_ = std::move(fn);
  }
  std::vector<RecordedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::vector<RecordedRequest> requestsMatching(const std::string& fragment) const {
    std::vector<RecordedRequest> out;
    for (auto& r : requests()) {
      if (r.path.find(fragment) != std::string::npos) out.push_back(r);
    }
    return out;
  }
  // Waits (real time) until `count` requests arrived.
  bool waitForRequests(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (requests().size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  // A gateway reply envelope.
  static std::string envelope(long long code, const nlohmann::json& payload, const std::string& description = "") {
    return nlohmann::json{{"header", {{"message_code", code}, {"description", description}, {"messageId", "m"}}},
                          {"body", {{"payload", payload}}}}
        .dump();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::function<Reply(const RecordedRequest&)> respond_;
};

// HeadlessTest with the real request queue installed.
class NetworkTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    platform().cookieJar = std::make_shared<platform::CookieJar>(platform().clock);
    platform().httpQueue = std::make_shared<platform::desktop::CurlHttpQueue>(platform().loop, platform().cookieJar);
    platform().install();
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    platform().httpQueue.reset();
  }
  // Runs the main loop until `done` or five seconds passed.
  bool runUntil(const std::function<bool()>& done) { return loop().runUntil(done, 5.0); }
  // Lets in-flight transfers land (for "nothing else happened" checks).
  void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    loop().runUntilIdle();
  }

  EngineTestGateway gateway_;
};

}  // namespace quizdeck::testing
