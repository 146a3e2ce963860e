/*
 * Runs analytics uploads end to end against a sandbox process that records each envelope it
 * receives and replies with an imprint the test chooses. SetUp sends the platform's requests
 * through a curl-backed tracking queue and opens an httplib client that carries the sandbox's hook
 * token. start() configures Analytics with the sandbox as both hosts and waits for the launch job.
 * upload() triggers one job run and waits for it. received() reads back the recorded envelopes,
 * and setImprint() sets the next reply. The tests cover switching codex, deferral by defcon, and
 * envelope files kept on disk after a failed send.
 */
#include <httplib.h>

#include "analytics/Analytics.h"
#include "analytics/AnalyticsEnvelope.h"
#include "analytics/AnalyticsJob.h"
#include "analytics/AnalyticsPayloadBuild.h"
#include "testing/HeadlessTest.h"
#include "testing/SandboxProcess.h"
#include "testing/TrackingHttpQueue.h"

namespace quizdeck::testing {
namespace {

class AnalyticsUploadTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // Analytics sends through the platform's request queue, as in the app.
    TrackingHttpQueue::installOverCurl(platform());
    // An ASSERT in a void function only returns from SetUp, so `http` stays null when the sandbox
    // is not running.
    ASSERT_TRUE(sandbox.running()) << sandbox.error();
    http = std::make_unique<httplib::Client>(sandbox.host(), sandbox.port());
    http->set_default_headers({{::quizdeck::testing::SandboxProcess::kHookTokenHeader, sandbox.hookToken()}});
  }

  void start() {
    AnalyticsConfig config;
    // The first payload's header must carry this exact key (checked in the first test).
    config.appKey = "5a46f23d4daae522e5b87ccd";
    config.channel = "web";
    config.primaryHost = sandbox.baseUrl();
    config.fallbackHost = sandbox.baseUrl();
    Analytics::startWithConfig(config);
    waitForJob();
  }
  // This dereferences the job unchecked, so it is only valid after Analytics::startWithConfig has
  // run.
  AnalyticsJob& job() { return *Analytics::sharedInstence().job(); }
  void waitForJob() { ASSERT_TRUE(loop().runUntil([&] { return !job().jobRunning(); }, 20)); }
  bool upload() {
    // The return value tells whether a job actually started; it is false while a defcon reply is
    // still deferring uploads.
    const bool started = job().preparePerformJob(0);
    waitForJob();
    return started;
  }
  nlohmann::json received() {
    auto reply = http->Get("/__sandbox/analytics");
    EXPECT_TRUE(reply && reply->status == 200);
    // With no reply this returns an empty array, so size assertions fail instead of the parse
    // throwing.
    return reply ? nlohmann::json::parse(reply->body) : nlohmann::json::array();
  }
  void setImprint(const nlohmann::json& imprint) {
    auto reply = http->Post("/__sandbox/analytics/imprint", imprint.dump(), "application/json");
    ASSERT_TRUE(reply && reply->status == 200);
  }

  void TearDown() override {
    HeadlessTest::TearDown();
    // The queue is dropped after the base teardown so the tracking queue installed in SetUp does
    // not carry over into the next test.
    platform().httpQueue.reset();
  }

  SandboxProcess sandbox;
  std::unique_ptr<httplib::Client> http;
};

TEST_F(AnalyticsUploadTest, SandboxRecoversExactPayloadsPlainAndEncrypted) {
  start();
  // The launch packed and sent the first envelope with the activation.
  auto got = received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]["codex"], 0);
  const auto first = nlohmann::json::parse(got[0]["payload"].get<std::string>());
  EXPECT_EQ(first["header"]["appkey"], "5a46f23d4daae522e5b87ccd");
  EXPECT_TRUE(first["body"].contains("activate_msg"));
  EXPECT_EQ(got[0]["msg_type"], "envelope/json");

  // Plain: the reply to this one asks for encryption from now on.
  setImprint({{"codex", "1"}});
  const std::string plain = R"({"header":{},"body":{"ekv":[{"id":"sign_on"}]}})";
  ASSERT_TRUE(Analytics::sharedInstence().envelope()->makeEnvelopeDataWithPayload(plain));
  clock().advance(60);
  ASSERT_TRUE(upload());
  got = received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]["codex"], 0);
  EXPECT_EQ(got[1]["payload"], plain);
  // The launch envelope was number 1, so the first explicit upload carries 2.
  EXPECT_EQ(got[1]["serial_num"], 2);
  // The imprint from the previous reply has been stored. It takes effect on the following
  // envelope, not on this one.
  EXPECT_EQ(AnalyticsPayloadBuild::imprintValueWithKey("codex"), "1");

  const std::string secret = R"({"header":{},"body":{"ekv":[{"id":"answers_submitted","n":"中文"}]}})";
  ASSERT_TRUE(Analytics::sharedInstence().envelope()->makeEnvelopeDataWithPayload(secret));
  clock().advance(60);
  ASSERT_TRUE(upload());
  got = received();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[2]["codex"], 1);
  EXPECT_EQ(got[2]["payload"], secret);
  // Every envelope here carries the same signature as the launch envelope.
  EXPECT_EQ(got[2]["signature"], got[0]["signature"]);
  // Every delivered file is gone.
  for (const auto& entry : std::filesystem::directory_iterator(AnalyticsEnvelope::directory()))
    EXPECT_FALSE(entry.path().filename().string().ends_with("_envelope.log")) << entry.path();
}

TEST_F(AnalyticsUploadTest, DefconReplyPutsTheNextUploadOff) {
  setImprint({{"defcon", "2"}});
  start();
  ASSERT_EQ(received().size(), 1u);
  EXPECT_EQ(AnalyticsPayloadBuild::defcon(), 2);

  ASSERT_TRUE(Analytics::sharedInstence().envelope()->makeEnvelopeDataWithPayload("{\"later\":1}"));
  // One second short of 8 hours the upload is still put off, and preparePerformJob reports that it
  // did not start.
  clock().advance(8 * 3600 - 1);
  EXPECT_FALSE(upload());
  EXPECT_EQ(received().size(), 1u);

  // The reply to the next upload resets defcon, which the last check reads back.
  setImprint({{"defcon", "0"}});
  clock().advance(1);
  EXPECT_TRUE(upload());
  const auto got = received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1]["payload"], "{\"later\":1}");
  EXPECT_EQ(AnalyticsPayloadBuild::defcon(), 0);
}

// Port 1 refuses connections, so both the primary and the fallback host fail, and each counts one
// failed request.
TEST_F(AnalyticsUploadTest, UnreachableHostsKeepTheEnvelope) {
  AnalyticsConfig config;
  config.appKey = "5a46f23d4daae522e5b87ccd";
  config.primaryHost = "http://127.0.0.1:1";
  config.fallbackHost = "http://127.0.0.1:1";
  Analytics::startWithConfig(config);
  waitForJob();
  EXPECT_EQ(prefs().integerForKey("anFailedRequests"), 2);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(AnalyticsEnvelope::directory()))
    files += entry.path().filename().string().ends_with("_envelope.log");
  // The undelivered launch envelope stays on disk as exactly one envelope log file.
  EXPECT_EQ(files, 1u);
}

}  // namespace
}  // namespace quizdeck::testing
