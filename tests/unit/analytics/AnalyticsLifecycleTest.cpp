/*
 * Drives the analytics facade through its public start call and application notifications, with a
 * scripted endpoint answering each upload. The tests then inflate the posted envelopes to check
 * which sessions and events travelled. start() configures only a primary host and serves the posts
 * the launch queues.
 */
#include "AnalyticsTestSupport.h"
#include "analytics/Analytics.h"
#include "analytics/AnalyticsJob.h"
#include "analytics/AnalyticsRecorder.h"
#include "platform/ApplicationNotifications.h"
#include "platform/Events.h"
#include "testing/HeadlessTest.h"

namespace quizdeck::testing {
namespace {

class AnalyticsLifecycleTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    platform().httpQueue = queue;
    platform().install();
  }
  void start() {
    AnalyticsConfig config;
    config.appKey = "5a46f23d4daae522e5b87ccd";
    config.channel = "web";
    config.primaryHost = "http://primary.invalid";
    Analytics::startWithConfig(config);
    // Start queues the activation upload; serving answers it before the test goes on.
    endpoint.serve(loop());
  }
  std::vector<nlohmann::json> uploadedPayloads() {
    std::vector<nlohmann::json> out;
    for (const auto& p : endpoint.posted()) {
      const auto e = AnalyticsCodec::readEnvelope(p.body);
      out.push_back(nlohmann::json::parse(inflate(e.entity, static_cast<std::size_t>(e.length))));
    }
    return out;
  }
  std::shared_ptr<platform::headless::ScriptedHttpQueue> queue =
      std::make_shared<platform::headless::ScriptedHttpQueue>();
  // Every post gets an accepted reply.
  ScriptedLogEndpoint endpoint{queue, {okReply()}};
};

TEST_F(AnalyticsLifecycleTest, NothingHappensBeforeTheStart) {
  Analytics::event(Analytics::kEventSignOn);
  events::post(platform::notificationCenter(), events::ApplicationDidEnterBackground{});
  // Before start, neither the event nor the notification leaves any state: no cache file is
  // written.
  EXPECT_FALSE(Analytics::sharedInstence().isStarted());
  EXPECT_FALSE(std::filesystem::exists(AnalyticsEnvelope::directory() / "analyticsCache.json"));
}

TEST_F(AnalyticsLifecycleTest, SessionsAndEventsTravelOnApplicationTriggers) {
  start();
  ASSERT_EQ(endpoint.posted().size(), 1u);  // the launch sends the activation

  Analytics::event(Analytics::kEventExamStarted, {{"examid", "42"}});
  endpoint.serve(loop());
  EXPECT_EQ(endpoint.posted().size(), 1u);  // policy 1: events alone do not upload

  // 300 s in the foreground gives a 300000 ms session when the background notification closes it
  // and uploads.
  clock().advance(300);
  events::post(platform::notificationCenter(), events::ApplicationDidEnterBackground{});
  endpoint.serve(loop());
  const auto payloads = uploadedPayloads();
  ASSERT_EQ(payloads.size(), 2u);
  const auto& body = payloads[1]["body"];
  ASSERT_EQ(body["sessions"].size(), 1u);
  EXPECT_EQ(body["sessions"][0]["duration"], 300000);
  ASSERT_EQ(body["ekv"].size(), 1u);
  EXPECT_EQ(body["ekv"][0]["attributes"]["examid"], "42");
  EXPECT_FALSE(body.contains("activate_msg"));

  // A second start is ignored; a new foreground opens a new session.
  start();
  events::post(platform::notificationCenter(), events::ApplicationWillEnterForeground{});
  EXPECT_TRUE(Analytics::sharedInstence().recorder()->hasSession());
}

TEST_F(AnalyticsLifecycleTest, RecordingSurvivesARestart) {
  start();
  Analytics::event(Analytics::kEventAnswersSubmitted);
  // A recorder built over the same directory after the restart reads back what the first one
  // cached.
  restart();
  AnalyticsRecorder recorder(AnalyticsEnvelope::directory());
  const auto body = recorder.body();
  ASSERT_EQ(body["ekv"].size(), 1u);
  EXPECT_EQ(body["ekv"][0]["id"], "answers_submitted");
  // The session left open counts as ended.
  EXPECT_EQ(body["sessions"].size(), 1u);
}

}  // namespace
}  // namespace quizdeck::testing
