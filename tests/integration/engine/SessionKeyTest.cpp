// The session-key rules against the sandbox's gateway, with the virtual
// clock deciding the key's age: what is renewed, when, and which key each
// call carried.

#include "SandboxEngineTest.h"
#include "gateway/KELRequestForms.h"
#include "gateway/KELUserDefault.h"
#include "platform/ApplicationNotifications.h"
#include "platform/Events.h"

namespace quizdeck {
namespace {

using testing::CallOutcome;

// Adds helpers that count key requests and list calls by the key they carried, and read the key as
// the defaults store it.
class SessionKeyTest : public testing::SandboxEngineTest {
 protected:
  static constexpr const char* kListService = "qzdeck.appservice.myexam.getmyexamlistnew";

  // EXPECT_TRUE rather than ASSERT_TRUE lets the helper hand back an unfinished outcome, whose
  // text is then nullopt and fails the caller's check.
  CallOutcome listExams() {
    CallOutcome outcome;
    client().getExamListAtPage(0, outcome.success<std::vector<QZExam>>(), outcome.failure());
    EXPECT_TRUE(runUntil([&] { return outcome.done(); }));
    return outcome;
  }
  // Key requests are the GETs to /external-gateway/40007/<user>/<token>. Service calls put the key
  // in the second segment, so this prefix never matches them.
  std::size_t keyRequests() { return logged("/external-gateway/40007/" + std::string(kDemoUser) + "/").size(); }
  std::size_t callsWithKey(const std::string& key) {
    return logged("/external-gateway/" + key + "/40007/40016/" + kListService + "/").size();
  }
  std::optional<std::string> storedKey() { return KELUserDefault::sharedUserDefault().sessionKey(); }
};

// 14400 seconds is exactly four hours and keeps the key; one more second makes the call renew it.
TEST_F(SessionKeyTest, OnlyAKeyOlderThanFourHoursIsRenewed) {
  const std::string key = signIn();
  const struct {
    double age;
    bool renews;
  } cases[] = {{100, false}, {14400, false}, {14401, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.age);
    // Each case stores the same key again at its own age, so a renewal in one case does not carry
    // over to the next.
    storeKeyAged(key, c.age);
    mark();
    EXPECT_EQ(listExams().text, "ok");
    // Even when a renewal is due, the list call still carries the stored key.
    EXPECT_EQ(callsWithKey(key), 1u);
    if (c.renews) {
      // The renewal may finish after the call's callback, so the test waits for the stored key to
      // change before counting requests.
      ASSERT_TRUE(runUntil([&] { return storedKey() != key; }));
    }
    settle();
    EXPECT_EQ(keyRequests(), c.renews ? 1u : 0u);
    // When renewing, the list call plus the one key request make two logged requests; otherwise
    // only the call goes out.
    EXPECT_EQ(logged().size(), c.renews ? 2u : 1u);
  }
}

TEST_F(SessionKeyTest, StaleKeyRenewalIsNotAwaitedAndTheCallCarriesTheOldKey) {
  const std::string oldKey = signIn();
  storeKeyAged(oldKey, 14401);
  // The renewal is slow: the call must not wait for it.
  addFault({{"path", "/external-gateway/40007/"}, {"method", "GET"}, {"delayMs", 400}});
  mark();
  EXPECT_EQ(listExams().text, "ok");
  ASSERT_TRUE(runUntil([&] { return storedKey() != oldKey; }));
  const std::string newKey = storedKey().value_or("");
  EXPECT_EQ(newKey.size(), 32u);
  // The engine's in-memory key and the stored key have to agree after the renewal.
  EXPECT_EQ(engine().sessionKey(), newKey);

  const auto sent = logged();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "POST");
  // The log's order shows the list call went out first with the old key, before the renewal
  // request.
  EXPECT_TRUE(sent[0].path.starts_with("/external-gateway/" + oldKey + "/40007/40016/")) << sent[0].path;
  EXPECT_EQ(sent[1].method, "GET");
  // The expected token is built from the virtual clock's time in milliseconds and the app key
  // string, the way the client builds it.
  const std::string token =
      KELRequestForms::sessionKeyToken(KELRequestForms::millisecondsSince1970(clock().now()), "tkpa5820");
  EXPECT_EQ(sent[1].path, "/external-gateway/40007/u1001/" + token);

  // The next call carries the renewed key and renews nothing.
  mark();
  EXPECT_EQ(listExams().text, "ok");
  settle();
  // Only one call with the new key and no second key request: a freshly renewed key is not renewed
  // again.
  EXPECT_EQ(callsWithKey(newKey), 1u);
  EXPECT_EQ(logged().size(), 1u);
}

// A 403 from the gateway and a key the sandbox does not know each cause one renewal, while a 500
// causes none. Every case still reports a network error to the caller.
TEST_F(SessionKeyTest, RefusedKeyIsRenewedOnceServerErrorIsNot) {
  const std::string key = signIn();
  const std::string unknownKey = "0123456789abcdef0123456789abcdef";
  const struct {
    const char* name;
    std::string key;  // stored (fresh) before the call
    int faultStatus;  // 0: the sandbox answers by itself
    std::size_t renewals;
  } cases[] = {
      {"403 from the gateway", key, 403, 1},
      {"500 from the gateway", key, 500, 0},
      {"key the gateway does not know", unknownKey, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storeKeyAged(c.key, 0);
    if (c.faultStatus != 0) {
      addFault({{"path", "/external-gateway/" + c.key + "/"}, {"method", "POST"}, {"status", c.faultStatus}});
    }
    mark();
    const CallOutcome outcome = listExams();
    // Each of these failures reaches the caller as code -123456 with the network text; the call
    // itself is not retried with a renewed key.
    EXPECT_EQ(outcome.text, "-123456 " + std::string(kNetworkText));
    EXPECT_EQ(callsWithKey(c.key), 1u);
    if (c.renewals > 0) {
      // In the renewal cases the new key is stored after the failure callback, so the test waits
      // for it.
      ASSERT_TRUE(runUntil([&] { return storedKey() != c.key; }));
    }
    settle();
    EXPECT_EQ(keyRequests(), c.renewals);
    EXPECT_EQ(outcome.callbacks, 1);
    if (c.renewals == 0) {
      // After a 500 the refused key stays stored, because a server error is not treated as a bad
      // key.
      EXPECT_EQ(storedKey(), c.key);
    }
    // With the renewed (or the still valid) key the next call goes through.
    EXPECT_EQ(listExams().text, "ok");
  }
}

// Without a signed-in user, getSessionKey returns no operation and calls neither callback, and no
// path that updates the key or reacts to the foreground notice sends anything.
TEST_F(SessionKeyTest, WithoutAUserIdNothingIsSent) {
  bool called = false;
  const auto op = engine().getSessionKeyWithCompletionBlock([&](const std::string&) { called = true; },
                                                            [&](const KELRequestError&) { called = true; });
  EXPECT_EQ(op, nullptr);
  engine().updateSessionKey();
  client().updateSession();
  // The foreground notice is posted through the platform's notifications, as the application would
  // receive it.
  events::post(*platform().notifications, events::ApplicationWillEnterForeground{});
  settle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(logged().empty());

  // Signed in, the same foreground notice renews the key.
  const std::string key = signIn();
  // The same notice after signIn sends one key request and replaces the stored key.
  events::post(*platform().notifications, events::ApplicationWillEnterForeground{});
  ASSERT_TRUE(runUntil([&] { return storedKey() != key; }));
  EXPECT_EQ(keyRequests(), 1u);
}

}  // namespace
}  // namespace quizdeck
