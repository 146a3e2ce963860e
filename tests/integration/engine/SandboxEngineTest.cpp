/*
 * Shared fixture for engine tests that run against one sandbox process per test program. SetUp
 * resets the sandbox and sets the fake clock to real time, because the sandbox checks key tokens
 * against its own clock. It then installs a tracking curl queue and points the server config at
 * the sandbox. mark() stores the id of the last logged request, and logged() returns only requests
 * after that id. signIn() marks again after fetching a key, so each test sees only its own
 * traffic. Every hook request carries the sandbox's hook-token header.
 */
#include "SandboxEngineTest.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "core/QZUserManager.h"
#include "core/ServerConfig.h"
#include "gateway/KELUserDefault.h"
#include "platform/CookieJar.h"
#include "platform/desktop/CurlHttpQueue.h"

namespace quizdeck::testing {
namespace {

double realNow() { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); }

// The four-iterator std::equal returns false when the lengths differ, so this is a full,
// case-insensitive match.
bool sameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

// Header names are matched case-insensitively. Values that are not strings are skipped, and an
// empty string means the header was not found.
std::string LoggedRequest::header(const std::string& name) const {
  for (const auto& [key, value] : headers.items()) {
    if (sameName(key, name) && value.is_string()) return value.get<std::string>();
  }
  return {};
}

// A function-local static starts the process on first use and shares it with every test in this
// program.
SandboxProcess& SandboxEngineTest::sandbox() {
  static SandboxProcess process;
  return process;
}

void SandboxEngineTest::SetUp() {
  HeadlessTest::SetUp();
  ASSERT_TRUE(sandbox().running()) << sandbox().error();
  httplib::Client hooks(sandbox().host(), sandbox().port());
  hooks.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox().hookToken()}});
  const auto reset = hooks.Post("/__sandbox/reset", "", "application/json");
  ASSERT_TRUE(reset && reset->status == 200) << "sandbox reset failed";
  mark();  // the reset itself is logged

  // The sandbox refuses session key tokens far from its own clock.
  clock().set(realNow());
  // The returned queue is kept so that settle() can wait on it.
  queue_ = TrackingHttpQueue::installOverCurl(platform());
  ServerConfig::use(ServerConfig::allAt(sandbox().baseUrl()));
  QZUserManager::sharedInstence().setUDID(kDeviceId);
}

void SandboxEngineTest::TearDown() {
  HeadlessTest::TearDown();
  platform().httpQueue.reset();
}

// The user id is set in both user stores before the key request, since that request goes out for
// the current user.
std::string SandboxEngineTest::signIn(const std::string& userId) {
  QZUserManager::sharedInstence().setUserId(userId);
  KELUserDefault::sharedUserDefault().setUserId(userId);
  CallOutcome outcome;
  engine().getSessionKeyWithCompletionBlock([&](const std::string& text) { outcome.set(text); }, outcome.failure());
  EXPECT_TRUE(runUntil([&] { return outcome.done(); }));
  EXPECT_EQ(outcome.text, "success");
  const auto key = KELUserDefault::sharedUserDefault().sessionKey();
  EXPECT_TRUE(key && key->size() == 32) << key.value_or("(none)");
  // Marking after the key request keeps it out of what the test later reads from logged().
  mark();
  return key.value_or("");
}

// The clock is rewound by `age` while the key is stored, then restored, so the key looks that old.
// For example, with now = 1000 and age = 300, the key is stored at 700.
void SandboxEngineTest::storeKeyAged(const std::string& key, double age) {
  const double now = clock().now();
  clock().set(now - age);
  ASSERT_TRUE(KELUserDefault::sharedUserDefault().setSessionKey(key));
  clock().set(now);
}

std::vector<LoggedRequest> SandboxEngineTest::logged(const std::string& pathPrefix) const {
  httplib::Client hooks(sandbox().host(), sandbox().port());
  hooks.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox().hookToken()}});
  const auto reply = hooks.Get(("/__sandbox/log?since=" + std::to_string(mark_)).c_str());
  std::vector<LoggedRequest> out;
  if (!reply || reply->status != 200) {
    ADD_FAILURE() << "no sandbox log";
    return out;
  }
  for (const auto& entry : nlohmann::json::parse(reply->body)) {
    LoggedRequest request{entry.value("id", 0LL),
                          entry.value("method", std::string()),
                          entry.value("path", std::string()),
                          entry.value("query", std::string()),
                          entry.value("body", std::string()),
                          entry.value("headers", nlohmann::json::object())};
    // An empty prefix keeps every entry, which is how mark() reads the whole log since the last
    // mark.
    if (request.path.starts_with(pathPrefix)) out.push_back(std::move(request));
  }
  return out;
}

void SandboxEngineTest::mark() {
  const auto all = logged();
  // When the log is empty, mark_ stays as it was.
  if (!all.empty()) mark_ = all.back().id;
}

void SandboxEngineTest::addFault(const nlohmann::json& rule) const {
  httplib::Client hooks(sandbox().host(), sandbox().port());
  hooks.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox().hookToken()}});
  const auto reply = hooks.Post("/__sandbox/faults", rule.dump(), "application/json");
  ASSERT_TRUE(reply && reply->status == 200) << rule.dump();
}

void SandboxEngineTest::configure(const nlohmann::json& settings) const {
  httplib::Client hooks(sandbox().host(), sandbox().port());
  hooks.set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox().hookToken()}});
  const auto reply = hooks.Post("/__sandbox/config", settings.dump(), "application/json");
  ASSERT_TRUE(reply && reply->status == 200) << settings.dump();
}

bool SandboxEngineTest::runUntil(const std::function<bool()>& done, double seconds) {
  // The loop checks `done` when work is posted; some conditions (the
  // sandbox's log) change without that, so check at least every 20 ms.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // Each pass runs the loop for at most 20 ms. The deadline is checked only after a pass fails, so
  // a wait can overrun by up to one slice.
  while (!loop().runUntil(done, 0.02)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
  }
  return true;
}

// The test fails when any request the tracking queue started has not ended.
void SandboxEngineTest::settle() { EXPECT_TRUE(queue_->settle(loop())) << "a request did not end"; }

}  // namespace quizdeck::testing
