#pragma once
// The fixture of the engine's tests against the sandbox: a headless platform
// (virtual clock set to the real time, so the sandbox accepts the session
// key tokens) with a real CookieJar and CurlHttpQueue, the server
// configuration pointed at one sandbox shared by the whole program (reset
// before every test), and the demo user signed in on a fixed device id.
//
// Assertions are made on what the sandbox received: its request log.

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/QZHTTPEngine.h"
#include "gateway/KELHTTPEngine.h"
#include "gateway/KELRequestError.h"
#include "testing/HeadlessTest.h"
#include "testing/SandboxProcess.h"
#include "testing/TrackingHttpQueue.h"

namespace quizdeck::testing {

// One request as the sandbox logged it.
struct LoggedRequest {
  long long id = 0;
  std::string method;
  std::string path;
  std::string query;
  std::string body;
  nlohmann::json headers;

  // The header with that name (case-insensitive); empty when absent.
  std::string header(const std::string& name) const;
};

class SandboxEngineTest : public HeadlessTest {
 protected:
  static constexpr const char* kDemoUser = "u1001";
  static constexpr const char* kDeviceId = "IT-DEVICE-0001";
  static constexpr const char* kNetworkText = "网络连接不可用，请稍后重试";

  void SetUp() override;
  void TearDown() override;

  // The sandbox of this program (started on first use).
  static SandboxProcess& sandbox();
  std::string base() const { return sandbox().baseUrl(); }

  QZHTTPEngine& client() { return QZHTTPEngine::sharedInstence(); }
  KELHTTPEngine& engine() { return client().engine(); }

  // Signs `userId` in (the client's session and the gateway identity) and
  // fetches a real session key from the sandbox. Returns the key.
  std::string signIn(const std::string& userId = kDemoUser);
  // Stores `key` as if it had been stored `age` seconds ago.
  void storeKeyAged(const std::string& key, double age);

  // --- The sandbox's hooks ---
  // Requests logged after `mark()` whose path starts with `pathPrefix`.
  std::vector<LoggedRequest> logged(const std::string& pathPrefix = "") const;
  // Remembers the newest log entry: logged() returns only later ones.
  void mark();
  void addFault(const nlohmann::json& rule) const;
  void configure(const nlohmann::json& settings) const;

  // Runs the main loop until `done` holds or `seconds` (real time) passed;
  // `done` is checked as work arrives and at least every 20 ms.
  bool runUntil(const std::function<bool()>& done, double seconds = 5.0);
  // Runs the loop until every request the code queued has ended, for
  // "nothing else was sent" checks.
  void settle();

 private:
  long long mark_ = 0;
  std::shared_ptr<TrackingHttpQueue> queue_;
};

// Records how a call ended, as text: "ok" (plus a detail) or "code message".
struct CallOutcome {
  std::optional<std::string> text;
  int callbacks = 0;

  bool done() const { return text.has_value(); }
  void set(std::string value) {
    ++callbacks;
    text = std::move(value);
  }
  std::function<void(const KELRequestError&)> failure() {
    return [this](const KELRequestError& e) { set(std::to_string(e.messageCode) + " " + e.message); };
  }
  template <class T>
  std::function<void(const T&)> success(std::function<std::string(const T&)> detail = nullptr) {
    return [this, detail](const T& value) { set(detail ? "ok " + detail(value) : "ok"); };
  }
};

}  // namespace quizdeck::testing
