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
#include "testing/LoopbackServer.h"
#include "testing/TrackingHttpQueue.h"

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
    server_.server().Get(".*", handler);
    server_.server().Post(".*", handler);
  }

  std::string base() const { return server_.url(""); }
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
  LoopbackServer server_;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
  std::function<Reply(const RecordedRequest&)> respond_;
};

// HeadlessTest with the real request queue installed.
class NetworkTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    queue_ = TrackingHttpQueue::installOverCurl(platform());
  }
  void TearDown() override {
    HeadlessTest::TearDown();
    platform().httpQueue.reset();
  }
  // Runs the main loop until `done` or five seconds passed.
  bool runUntil(const std::function<bool()>& done) { return loop().runUntil(done, 5.0); }
  // Runs the loop until every request the code queued has ended (for
  // "nothing else happened" checks).
  void settle() { EXPECT_TRUE(queue_->settle(loop())) << "a request did not end"; }

  EngineTestGateway gateway_;
  std::shared_ptr<TrackingHttpQueue> queue_;
};

}  // namespace quizdeck::testing
