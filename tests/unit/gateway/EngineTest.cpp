// The gateway engine against a loopback gateway: session-key rules with the
// virtual clock, failure mapping, files, addresses and the upgrade alert.

#include <filesystem>
#include <fstream>

#include "EngineTestGateway.h"
#include "gateway/KELHTTPEngine.h"
#include "gateway/KELRequestForms.h"
#include "gateway/KELUserDefault.h"
#include "gateway/SFCryptor.h"
#include "support/FileUtil.h"
#include "support/Log.h"
#include "platform/ApplicationNotifications.h"
#include "platform/Events.h"

namespace quizdeck {
namespace {

using testing::EngineTestGateway;
using Reply = EngineTestGateway::Reply;

// Fixture for the shared defaults store on a headless platform; `clock()`, `prefs()` and
// `restart()` used below come from its base.
class KELUserDefaultTest : public testing::HeadlessTest {};

// The cases pin the staleness boundary: at 14400 seconds after the stamp the key is still fresh,
// and at 14400.5 it is stale, so only an age strictly above four hours counts.
TEST_F(KELUserDefaultTest, SessionKeyIsStaleAfterFourHoursOnly) {
  auto& defaults = KELUserDefault::sharedUserDefault();
  EXPECT_TRUE(defaults.shouldUpdateSessionKey());  // no date yet
  ASSERT_TRUE(defaults.setSessionKey("K1"));
  const struct {
    double age;
    bool stale;
  } cases[] = {{0, false}, {100, false}, {14400, false}, {14400.5, true}, {14401, true}};
  // The stamp is read after the key is set, and each case moves the virtual clock to an absolute
  // offset from it, so earlier cases do not add up.
  const double stamped = clock().now();
  for (const auto& c : cases) {
    clock().set(stamped + c.age);
    EXPECT_EQ(defaults.shouldUpdateSessionKey(), c.stale) << c.age;
  }
}

// A failed flush must leave the in-memory value and the observers untouched, while values that did
// flush survive a restart.
TEST_F(KELUserDefaultTest, WritesThroughAndKeepsMemoryOnAFailedFlush) {
  auto& defaults = KELUserDefault::sharedUserDefault();
  std::vector<std::optional<std::string>> told;
  defaults.addUserIdObserver([&](const std::optional<std::string>& v) { told.push_back(v); });
  ASSERT_TRUE(defaults.setUserId("u1"));
  ASSERT_TRUE(defaults.setSessionKey("K1"));
  // Only the next synchronize fails, so the writes of u1 and K1 above went through and the write
  // of u2 is the one that fails.
  prefs().failNextSynchronize();
  EXPECT_FALSE(defaults.setUserId("u2"));
  EXPECT_EQ(defaults.userId(), "u1");
  // The observer saw u1 but not u2: observers are told only after a successful write.
  EXPECT_EQ(told, (std::vector<std::optional<std::string>>{"u1"}));

  // After `restart()` the store is rebuilt from the persisted preferences, so these reads show
  // what was actually written.
  restart();
  auto& reloaded = KELUserDefault::sharedUserDefault();
  EXPECT_EQ(reloaded.userId(), "u1");
  EXPECT_EQ(reloaded.sessionKey(), "K1");
  ASSERT_TRUE(reloaded.sessionKeyDate());
  // The key's date was persisted along with the key, so with an unmoved clock it is not stale
  // after reloading.
  EXPECT_FALSE(reloaded.shouldUpdateSessionKey());
  // Clearing drops the user id and the key's date, so a renewal is due again.
  reloaded.clearUserCenter();
  EXPECT_FALSE(reloaded.userId());
  EXPECT_TRUE(reloaded.shouldUpdateSessionKey());
}

// Points the engine at the loopback gateway before each test; `answer` decides the replies and
// `cookedCall` runs one service call to the end.
class EngineTest : public testing::NetworkTest {
 protected:
  void SetUp() override {
    NetworkTest::SetUp();
    // "tkpa5820" reappears below as the suffix in the MD5 signature and as the input of the key
    // token; "40007" appears in every gateway path.
    engine().setAppKey("tkpa5820", "40007", gateway_.base() + "/external-gateway", std::nullopt);
    engine().setAutoUpdateUrl(gateway_.base() + "/Check");
  }
  KELHTTPEngine& engine() { return KELHTTPEngine::sharedEngine(); }
  // Sets the user id and key through the defaults store. Without a user id the engine sends no key
  // request (see SessionKeyNeedsAUserId).
  void signIn(const std::string& key = "OLDKEY") {
    KELUserDefault::sharedUserDefault().setUserId("u1");
    KELUserDefault::sharedUserDefault().setSessionKey(key);
  }
  // Answers session-key requests with NEWKEY and service calls with `service`.
  void answer(Reply service, std::string sessionKeyReply = "NEWKEY") {
    gateway_.respond([service, sessionKeyReply](const testing::RecordedRequest& r) {
      // Key requests are the GETs whose path starts with /external-gateway/40007/; service paths
      // put the session key before 40007, so they fall through to `service`.
      if (r.method == "GET" && r.path.find("/external-gateway/40007/") == 0) {
        return Reply{200, sessionKeyReply, "text/plain"};
      }
      return service;
    });
  }
  // Holds whichever callback fired; `done()` is true once either has.
  struct CallResult {
    std::optional<KELDataBody> body;
    std::optional<KELRequestError> error;
    bool done() const { return body || error; }
  };
  // The default payload is the JSON array ["u1","d1"]. If neither callback fires within the loop's
  // limit, the EXPECT records a failure and an empty result is returned.
  CallResult cookedCall(const nlohmann::json& payload = nlohmann::json::array({"u1", "d1"})) {
    CallResult result;
    engine().requestWithDestinationTarget(
        "40016", "qzdeck.appservice.myexam.getmyexamlistnew", payload,
        KELHTTPEngine::CookedBlock([&](const KELDataBody& b) { result.body = b; }),
        [&](const KELRequestError& e) { result.error = e; });
    EXPECT_TRUE(runUntil([&] { return result.done(); }));
    return result;
  }
};

// The body sent must be the compact dump of the payload, and it is signed into the path together
// with the key and the app key.
TEST_F(EngineTest, ServiceCallIsSignedAndSentAsThePayloadBytes) {
  signIn();
  answer({200, EngineTestGateway::envelope(10000, {{"data", {1}}})});
  const CallResult result = cookedCall();
  ASSERT_TRUE(result.body);
  EXPECT_EQ((*result.body->payload)["data"][0], 1);
  const auto calls = gateway_.requestsMatching("getmyexamlistnew");
  ASSERT_EQ(calls.size(), 1u);
  const std::string body = R"(["u1","d1"])";
  EXPECT_EQ(calls[0].body, body);
  EXPECT_EQ(calls[0].contentType, "application/json; charset=utf-8");
  // Path layout: /external-gateway/<session key>/40007/40016/<method>/snapshot/<md5 of
  // body#key#app key>. Here the MD5 input is ["u1","d1"]#OLDKEY#tkpa5820.
  EXPECT_EQ(calls[0].path, "/external-gateway/OLDKEY/40007/40016/qzdeck.appservice.myexam.getmyexamlistnew/snapshot/" +
                               SFCryptor::encryptUsingMD5(body + "#OLDKEY#tkpa5820"));
}

TEST_F(EngineTest, StaleKeyIsRenewedButTheCallCarriesTheOldOne) {
  signIn();
  answer({200, EngineTestGateway::envelope(10000, nlohmann::json::object())});
  // 14401 seconds is past the 14400-second limit, so the key is stale when the call is built.
  clock().advance(14401);
  ASSERT_TRUE(cookedCall().body);
  // The renewal finishes on its own, possibly after the service call, so the loop is run until the
  // stored key changes.
  ASSERT_TRUE(runUntil([&] { return KELUserDefault::sharedUserDefault().sessionKey() == "NEWKEY"; }));
  const auto keyRequests = gateway_.requestsMatching("/external-gateway/40007/u1/");
  ASSERT_EQ(keyRequests.size(), 1u);
  // The clock has not moved since the renewal, so recomputing the token from the current time in
  // milliseconds gives the same path the engine sent.
  const std::string token =
      KELRequestForms::sessionKeyToken(KELRequestForms::millisecondsSince1970(clock().now()), "tkpa5820");
  EXPECT_EQ(keyRequests[0].path, "/external-gateway/40007/u1/" + token);
  // Exactly one request carried OLDKEY, which was the service call itself.
  EXPECT_EQ(gateway_.requestsMatching("/OLDKEY/").size(), 1u);
  EXPECT_EQ(engine().sessionKey(), "NEWKEY");
  // The next call is built with the renewed key and renews nothing.
  ASSERT_TRUE(cookedCall().body);
  // The second call used NEWKEY, and the count of key requests is still one.
  EXPECT_EQ(gateway_.requestsMatching("/NEWKEY/").size(), 1u);
  EXPECT_EQ(gateway_.requestsMatching("/external-gateway/40007/u1/").size(), 1u);
}

TEST_F(EngineTest, FreshKeyIsNotRenewed) {
  signIn();
  answer({200, EngineTestGateway::envelope(10000, nlohmann::json::object())});
  clock().advance(100);
  ASSERT_TRUE(cookedCall().body);
  // Lets every queued request end first, so that a late renewal would still show up before the
  // check.
  settle();
  EXPECT_TRUE(gateway_.requestsMatching("/external-gateway/40007/u1/").empty());
}

TEST_F(EngineTest, TransportFailuresAreTheNetworkErrorAndRefusalsRenewOnce) {
  signIn();
  struct Case {
    const char* name;
    Reply reply;
    std::size_t renewals;
  };
  // 403 and 401 each trigger one key renewal; a 500 and a dropped connection trigger none. Every
  // case reports the same error.
  const Case cases[] = {
      {"403", {403, "forbidden", "text/plain"}, 1},
      {"401", {401, "", "text/plain"}, 1},
      {"500", {500, "{}", "application/json"}, 0},
      {"dropped", {0, "", ""}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Requests accumulate across the loop, so each case compares against the count taken before
    // it.
    const std::size_t before = gateway_.requestsMatching("/external-gateway/40007/u1/").size();
    answer(c.reply, "");  // an empty key reply keeps the old key
    const CallResult result = cookedCall();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, (KELRequestError{-123456, "网络连接不可用，请稍后重试"}));
    settle();
    EXPECT_EQ(gateway_.requestsMatching("/external-gateway/40007/u1/").size() - before, c.renewals);
    // The renewal reply is empty, and an empty reply must not replace the stored key.
    EXPECT_EQ(KELUserDefault::sharedUserDefault().sessionKey(), "OLDKEY");
  }
}

TEST_F(EngineTest, CookedCallReportsTheGatewayCodeAndDescription) {
  signIn();
  struct Case {
    const char* name;
    std::string reply;
    KELRequestError expected;
  };
  // A missing message_code gives code 0 with the description kept. A reply that is not JSON, or is
  // JSON but not an object, gives code 0 with an empty description.
  const Case cases[] = {
      {"service failure", EngineTestGateway::envelope(10001, nullptr, "试卷不存在"), {10001, "试卷不存在"}},
      {"no code", R"({"header":{"description":"坏"},"body":{}})", {0, "坏"}},
      {"not json", "<html>", {0, ""}},
      {"bare string", "\"x\"", {0, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer({200, c.reply});
    const CallResult result = cookedCall();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, c.expected);
  }
}

TEST_F(EngineTest, OnlyAWellFormedKeyBecomesTheSessionKey) {
  signIn();
  struct Case {
    const char* name;
    std::string reply;
    bool accepted;
  };
  // Rejected replies contain a slash, white space, a line break, a parent segment, or run past
  // kMaxSessionKeyLength. Accepted ones use letters, digits and . _ ~ - up to exactly that length.
  const Case cases[] = {
      {"captive portal page", "<html><body>Sign in to the hotel Wi-Fi</body></html>", false},
      {"slash", "abc/def", false},
      {"parent segment", "..", false},
      {"white space", "abc def", false},
      {"line break", "abc\n", false},
      {"too long", std::string(KELRequestForms::kMaxSessionKeyLength + 1, 'a'), false},
      {"hex key", "0123456789abcdef0123456789abcdef", true},
      {"longest key", std::string(KELRequestForms::kMaxSessionKeyLength, 'k'), true},
      {"dotted key", "sk-1.A_b~2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from OLDKEY, because an accepted case overwrites the stored key.
    KELUserDefault::sharedUserDefault().setSessionKey("OLDKEY");
    // Only the key reply varies here; the service reply is never used.
    answer({200, "{}"}, c.reply);
    log::LogCapture capture;
    std::optional<std::string> success;
    std::optional<KELRequestError> error;
    engine().getSessionKeyWithCompletionBlock([&](const std::string& s) { success = s; },
                                              [&](const KELRequestError& e) { error = e; });
    ASSERT_TRUE(runUntil([&] { return success || error; }));
    if (c.accepted) {
      // On acceptance the success callback receives the literal string "success", not the key.
      EXPECT_EQ(success, "success");
      EXPECT_EQ(KELUserDefault::sharedUserDefault().sessionKey(), c.reply);
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->messageCode, platform::http_error::kBadServerResponse);
      EXPECT_TRUE(capture.contains("获取sessionKey失败:"));
      EXPECT_EQ(KELUserDefault::sharedUserDefault().sessionKey(), "OLDKEY");
      EXPECT_EQ(engine().sessionKey(), "OLDKEY");
    }
  }
  // Nor does the engine's own setter take one.
  engine().setSessionKey("<html>");
  EXPECT_EQ(KELUserDefault::sharedUserDefault().sessionKey(), "sk-1.A_b~2");
}

TEST_F(EngineTest, NoAnswerThatIsNotA2xxCountsAsSuccess) {
  signIn();
  struct Case {
    const char* name;
    Reply reply;
    std::int64_t plainCode;
  };
  // 302 and 304 reach a plain request as their own status codes. Statuses 600 and 799 become
  // kBadServerResponse, even with a success envelope.
  const Case cases[] = {
      {"redirect without a Location", {302, "", "text/plain"}, 302},
      {"not modified", {304, "", "text/plain"}, 304},
      {"status 600", {600, R"({"header":{"message_code":10000},"body":{}})", "application/json"}, platform::http_error::kBadServerResponse},
      {"status 799", {799, "{}", "application/json"}, platform::http_error::kBadServerResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer(c.reply);
    const CallResult call = cookedCall();
    ASSERT_TRUE(call.error);
    EXPECT_EQ(*call.error, (KELRequestError{-123456, "网络连接不可用，请稍后重试"}));
    std::optional<KELRequestError> plain;
    // The gateway answers every path with the case's reply, so this plain GET sees the same status
    // as the service call.
    engine().requestWithUrl(gateway_.base() + "/maintain_notice.json", nullptr, "GET",
                            [&](const nlohmann::json&) { plain = KELRequestError{10000, "success"}; },
                            [&](const KELRequestError& e) { plain = e; });
    ASSERT_TRUE(runUntil([&] { return plain.has_value(); }));
    EXPECT_EQ(plain->messageCode, c.plainCode);
  }
}

// A nesting depth the parser refuses makes the service call fail with code 0. The same nesting
// inside a JSON string is ordinary text, and 200 levels still parse.
TEST_F(EngineTest, DeeplyNestedRepliesAreFailuresNotCrashes) {
  signIn();
  // 100,000 nested arrays: 200 KB that once overflowed the stack when the
  // parsed value was copied.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  // The deep value sits as the payload inside an otherwise valid success envelope.
  const std::string deepPayload = R"({"header":{"message_code":10000},"body":{"payload":)" + deep + "}}";
  const std::string shallow = std::string(200, '[') + std::string(200, ']');
  struct Case {
    const char* name;
    std::string reply;
    bool succeeds;
  };
  const Case cases[] = {
      {"deep reply", deep, false},
      {"deep payload", deepPayload, false},
      {"deep inside a string is text", EngineTestGateway::envelope(10000, deep), true},
      {"two hundred levels", R"({"header":{"message_code":10000},"body":{"payload":)" + shallow + "}}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer({200, c.reply});
    const CallResult call = cookedCall();
    EXPECT_EQ(call.body.has_value(), c.succeeds);
    if (!c.succeeds) {
      ASSERT_TRUE(call.error);
      EXPECT_EQ(call.error->messageCode, 0);
    }
    std::optional<nlohmann::json> plain;
    engine().requestWithUrl(gateway_.base() + "/maintain_notice.json", nullptr, "GET",
                            [&](const nlohmann::json& j) { plain = j; }, nullptr);
    ASSERT_TRUE(runUntil([&] { return plain.has_value(); }));
    // A document too deep to read arrives as its text.
    EXPECT_EQ(plain->is_string(), !c.succeeds);
  }
}

// No `signIn` here, so there is no user id.
TEST_F(EngineTest, SessionKeyNeedsAUserId) {
  answer({200, "{}"});
  bool called = false;
  auto op = engine().getSessionKeyWithCompletionBlock([&](const std::string&) { called = true; },
                                                      [&](const KELRequestError&) { called = true; });
  // Without a user id, the request returns no operation and never calls either callback.
  EXPECT_EQ(op, nullptr);
  // Neither an explicit update nor a foreground event may send a key request without a user id;
  // the gateway ends up with no requests at all.
  engine().updateSessionKey();
  events::post(*platform().notifications, events::ApplicationWillEnterForeground{});
  settle();
  EXPECT_FALSE(called);
  EXPECT_TRUE(gateway_.requests().empty());
}

TEST_F(EngineTest, ForegroundRenewsAndAFailedRenewalIsLogged) {
  signIn();
  answer({200, "{}"}, "FOREGROUNDKEY");
  events::post(*platform().notifications, events::ApplicationWillEnterForeground{});
  ASSERT_TRUE(runUntil([&] { return engine().sessionKey() == "FOREGROUNDKEY"; }));

  // From here every request gets a 502, including key requests.
  gateway_.respond([](const testing::RecordedRequest&) { return Reply{502, "bad gateway", "text/plain"}; });
  log::LogCapture capture;
  std::optional<KELRequestError> error;
  // A null success callback is accepted; only the failure path is exercised.
  engine().getSessionKeyWithCompletionBlock(nullptr, [&](const KELRequestError& e) { error = e; });
  ASSERT_TRUE(runUntil([&] { return error.has_value(); }));
  // The HTTP status is reported as the message code, and the key from before is kept.
  EXPECT_EQ(error->messageCode, 502);
  EXPECT_TRUE(capture.contains("获取sessionKey失败:"));
  EXPECT_EQ(engine().sessionKey(), "FOREGROUNDKEY");
}

TEST_F(EngineTest, DownloadAppendsAndACutShortBodyFails) {
  const std::filesystem::path file = platform().paths->documentsDir() / "exam.zip";
  std::filesystem::create_directories(file.parent_path());
  { std::ofstream(file) << "head-"; }
  gateway_.respond([](const testing::RecordedRequest& r) {
    if (r.path == "/cut") return Reply{0, "", ""};
    return Reply{200, "tail", "application/zip"};
  });
  bool done = false;
  engine().downloadFileFromUrl(gateway_.base() + "/pkg.zip", file.string(), nullptr,
                               [&](const nlohmann::json&) { done = true; }, nullptr);
  ASSERT_TRUE(runUntil([&] { return done; }));
  EXPECT_EQ(support::readFile(file), "head-tail");

  std::optional<KELRequestError> error;
  engine().downloadFileFromUrl(gateway_.base() + "/cut", file.string(), nullptr, nullptr,
                               [&](const KELRequestError& e) { error = e; });
  ASSERT_TRUE(runUntil([&] { return error.has_value(); }));
  // A dropped connection during a download reports -1005 rather than the generic network error.
  EXPECT_EQ(error->messageCode, -1005);
}

TEST_F(EngineTest, UploadSendsTheFormAndReadsTheCleanedReply) {
  signIn();
  gateway_.respond([](const testing::RecordedRequest&) {
    // The reply is a JSON string that itself holds escaped JSON; the engine unwraps it and hands
    // over the first entry of "files".
    return Reply{200, R"("{\"files\":[{\"id\":\"r1\"}]}")", "text/plain"};
  });
  std::optional<nlohmann::json> file;
  bool done = false;
  engine().uploadFileToUrl(gateway_.base() + "/upload", "PNGDATA", "a.png", std::string("image"), nullptr,
                           [&](const std::optional<nlohmann::json>& f) {
                             file = f;
                             done = true;
                           },
                           nullptr);
  ASSERT_TRUE(runUntil([&] { return done; }));
  ASSERT_TRUE(file);
  EXPECT_EQ((*file)["id"], "r1");
  const auto uploads = gateway_.requestsMatching("/upload");
  ASSERT_EQ(uploads.size(), 1u);
  // The gateway records each multipart part as a name|filename|content line. The creator comes
  // from the signed-in user.
  for (const char* part : {"app_id||40007\n", "domain||vantor\n", "creator||u1\n", "resource_type||image\n",
                           "myfile|a.png|PNGDATA\n"}) {
    EXPECT_NE(uploads[0].body.find(part), std::string::npos) << part;
  }
  // An already plain reply, and a lone quote, come back from cleanUploadReply unchanged.
  EXPECT_EQ(KELHTTPEngine::cleanUploadReply(R"({"files":[]})"), R"({"files":[]})");
  EXPECT_EQ(KELHTTPEngine::cleanUploadReply("\""), "\"");
}

TEST_F(EngineTest, ImageAddressesFollowTheSizeRules) {
  signIn();
  struct Case {
    double width, height;
    std::optional<std::string> resolution;
  };
  // Each resolution keeps the requested aspect ratio: 250x500 and 100x200 are both 1:2, and
  // 400x500 and 300x375 are both 4:5. A width or height of zero or less gives no address.
  const Case cases[] = {{250, 500, "100x200"}, {400, 500, "300x375"}, {400, 800, "600x1200"},
                        {-1, 100, std::nullopt}, {100, -1, std::nullopt}, {0, 100, std::nullopt}};
  for (const Case& c : cases) {
    const auto url = engine().imageUrlWithResourceId("res9", c.width, c.height, "http://img", std::nullopt);
    if (!c.resolution) {
      EXPECT_FALSE(url) << c.width;
      continue;
    }
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->ends_with("&resolution=" + *c.resolution)) << *url;
    EXPECT_TRUE(url->starts_with("http://img/img/vantor/u1/")) << *url;
    EXPECT_NE(url->find("?query_str?&resource_id=res9&uri_type=img&resource_type=image&domain=vantor"
                        "&convert_type=resolution&user_id=u1&resolution="),
              std::string::npos);
  }
  // The resource token is the Blowfish of creator@expiry@id under the domain.
  const long long expiry = static_cast<long long>(clock().now()) * 1000 + 691200000;
  const std::string token =
      *SFCryptor::encryptUsingBlowfishWithKey("c1@" + std::to_string(expiry) + "@r1", "vantor", 0);
  EXPECT_EQ(engine().resourceUrlWithResourceId("r1", "c1", std::nullopt, "http://res"), "http://res/c1/" + token);
}

// Answers every request with one JSON reply. `check` triggers an update check and waits for it to
// be sent and for the queue to settle.
class UpgradeTest : public EngineTest {
 protected:
  void replyWith(nlohmann::json reply) {
    gateway_.respond([reply](const testing::RecordedRequest&) { return Reply{200, reply.dump()}; });
  }
  void check() {
    // The count before the call lets `check` wait for a new /Check/ request, even when earlier
    // checks have already been recorded.
    const std::size_t before = gateway_.requestsMatching("/Check/").size();
    engine().autoUpdateWithAPPId("40007");
    ASSERT_TRUE(runUntil([&] { return gateway_.requestsMatching("/Check/").size() > before; }));
    settle();
  }
};

TEST_F(UpgradeTest, SameBuildShowsNothingButKeepsTheManifest) {
  replyWith({{"code", "100"}, {"url", "http://dl/app.plist"}, {"enforce", 0}});
  check();
  EXPECT_TRUE(presenter().shown.empty());
  EXPECT_EQ(engine().plistUrl(), "http://dl/app.plist");
  // A device that is not a tablet asks at /Check/<app id>/iphone.
  EXPECT_EQ(gateway_.requests().back().path, "/Check/40007/iphone");
}

// The build in the reply differs from the current one, so an alert is offered. A second alert is
// held back until the first is dismissed.
TEST_F(UpgradeTest, NewBuildOffersOneAlertAtATime) {
  replyWith({{"code", "101"}, {"description", "修复"}, {"url", "https://dl/app.plist"}, {"enforce", 0}});
  check();
  ASSERT_EQ(presenter().shown.size(), 1u);
  EXPECT_EQ(presenter().shown[0].title, "新版本(101)");
  EXPECT_EQ(presenter().shown[0].message, "修复");
  EXPECT_EQ(presenter().shown[0].buttons, (std::vector<std::string>{"更新版本", "下次再说"}));
  check();  // a second reply while the alert is up
  EXPECT_EQ(presenter().shown.size(), 1u);
  ASSERT_TRUE(presenter().press(1));  // 下次再说
  EXPECT_TRUE(platform().urlOpener->opened.empty());
  // Dismissing the alert allows the next check to show one again.
  EXPECT_TRUE(engine().shouldShowUpgradeAlert());
  check();
  ASSERT_EQ(presenter().shown.size(), 2u);
  // The first button opens the https manifest address from the reply.
  ASSERT_TRUE(presenter().press(0));
  EXPECT_EQ(platform().urlOpener->opened, (std::vector<std::string>{"https://dl/app.plist"}));
}

TEST_F(UpgradeTest, EnforcedUpdateHasOneButtonAndOnlyWebAddressesAreOpened) {
  // On a tablet the check path ends in ipad.
  platform().device->tablet = true;
  replyWith({{"code", "200"}, {"url", "itms-services://?action=x"}, {"enforce", 1}});
  check();
  EXPECT_EQ(gateway_.requests().back().path, "/Check/40007/ipad");
  ASSERT_EQ(presenter().shown.size(), 1u);
  EXPECT_EQ(presenter().shown[0].buttons, (std::vector<std::string>{"更新版本"}));
  ASSERT_TRUE(presenter().press(0));
  // An itms-services address is not opened; only web addresses are.
  EXPECT_TRUE(platform().urlOpener->opened.empty());
  // No manifest: the button only closes the alert.
  replyWith({{"code", "200"}, {"enforce", true}});
  // `enforce` given as true is treated like 1: still a single button.
  check();
  ASSERT_EQ(presenter().shown.size(), 2u);
  ASSERT_TRUE(presenter().press(0));
  EXPECT_TRUE(platform().urlOpener->opened.empty());
  // A reply without a build number offers nothing.
  replyWith(nlohmann::json::array());
  check();
  // A reply with no build number leaves the alert count at two.
  EXPECT_EQ(presenter().shown.size(), 2u);
}

}  // namespace
}  // namespace quizdeck
