/*
 * Tests the analytics upload job against a scripted log endpoint. The fixture builds a recorder
 * with an open session, an envelope and a job over one shared config, and plants envelope files
 * whose names carry their creation time. Each test then runs one job and serves every queued post
 * before checking what was posted, which files remain, the counters stored in preferences and the
 * meta entries the recorder holds. make() rebuilds the objects when a test needs different
 * replies; both make() and TearDown() reset the job before the objects it was built from.
 */
#include "AnalyticsTestSupport.h"
#include "analytics/AnalyticsJob.h"
#include "analytics/AnalyticsRecorder.h"
#include "support/Log.h"
#include "testing/HeadlessTest.h"

namespace quizdeck::testing {
namespace {

class AnalyticsJobTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    // The queue is set before install() so the job's posts land on the scripted queue that the
    // endpoint answers.
    platform().httpQueue = queue;
    platform().install();
    config.appKey = "5a46f23d4daae522e5b87ccd";
    config.channel = "web";
    config.primaryHost = "http://primary.invalid";
    // The trailing slash here and its absence on the primary show that the upload path is joined
    // without a doubled slash; the fallback post still goes to /app_logs.
    config.fallbackHost = "http://fallback.invalid/";
    // Default script: one accepted reply, which repeats for every later post.
    make({okReply()});
  }
  void TearDown() override {
    // Runs what is still queued on the loop while the job, envelope and recorder still exist.
    loop().runUntilIdle();
    job.reset();
    envelope.reset();
    recorder.reset();
    HeadlessTest::TearDown();
  }
  void make(std::vector<AnalyticsReply> replies) {
    // The old job goes first, before the recorder and envelope it was built over are replaced.
    job.reset();
    endpoint = std::make_unique<ScriptedLogEndpoint>(queue, std::move(replies));
    recorder = std::make_unique<AnalyticsRecorder>(AnalyticsEnvelope::directory());
    // An open session is needed for a job to start at all (see
    // NoJobWithoutSessionNetworkOrWhileTerminating).
    recorder->beginSession();
    envelope = std::make_unique<AnalyticsEnvelope>(config, *recorder);
    job = std::make_unique<AnalyticsJob>(config, *recorder, *envelope);
  }
  // An envelope file created `age` seconds ago with `size` bytes.
  std::string file(double age, std::size_t size = 100) {
    // The name starts with the creation time in milliseconds of the test clock, so the age travels
    // in the name. For example, now 1000 s and age 100 give 900000_envelope.log.
    const auto ms = static_cast<long long>((clock().now() - age) * 1000);
    const auto name = std::to_string(ms) + "_envelope.log";
    writeBytes(AnalyticsEnvelope::directory() / name, size);
    return name;
  }
  bool runJob(int kind = 0) {
    // serve() answers each post until none is waiting, so the job must have finished by the check
    // below.
    const bool started = job->preparePerformJob(kind);
    endpoint->serve(loop());
    EXPECT_FALSE(job->jobRunning());
    return started;
  }
  std::vector<nlohmann::json> meta() const {
    std::vector<nlohmann::json> out;
    const auto body = recorder->body();
    // The recorder keeps meta entries under cc.ve_meta of its body.
    for (const auto& m : body["cc"]["ve_meta"]) out.push_back(m);
    return out;
  }

  AnalyticsConfig config;
  std::shared_ptr<platform::headless::ScriptedHttpQueue> queue =
      std::make_shared<platform::headless::ScriptedHttpQueue>();
  std::unique_ptr<ScriptedLogEndpoint> endpoint;
  std::unique_ptr<AnalyticsRecorder> recorder;
  std::unique_ptr<AnalyticsEnvelope> envelope;
  std::unique_ptr<AnalyticsJob> job;
};

TEST_F(AnalyticsJobTest, FileValidityRulesDeleteBadFilesBeforeUpload) {
  // Boundaries: 10 bytes is rejected and 11 kept. Exactly kMaxFileBytes is rejected. An age of
  // exactly kMaxFileAge is rejected and one second less is kept.
  file(100, 10);                                  // too small
  file(90, AnalyticsInternal::kMaxFileBytes);     // too large
  file(AnalyticsInternal::kMaxFileAge);           // too old
  const auto young = file(AnalyticsInternal::kMaxFileAge - 1);
  const auto small = file(50, 11);
  log::LogCapture logs;
  // prepareFileList deletes the invalid files from disk and returns the rest oldest first. It
  // records one meta entry whose value counts the deletions, 3 here.
  const auto files = AnalyticsInternal(config, *recorder, *envelope).prepareFileList();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename(), young);  // oldest first
  EXPECT_EQ(files[1].filename(), small);
  EXPECT_EQ(envelopeNames().size(), 2u);
  ASSERT_EQ(meta().size(), 1u);
  EXPECT_EQ(meta()[0]["id"], "__evp_file_of");
  EXPECT_EQ(meta()[0]["value"], 3);
  EXPECT_EQ(meta()[0]["label"], "envelop_file_count_or_date_out");
}

TEST_F(AnalyticsJobTest, TwelveFilesLoseTheTwoOldest) {
  std::vector<std::string> names;
  // i runs from 12 down to 1, so files are created oldest first: names[0] is 720 s old and
  // names[11] 60 s.
  for (int i = 12; i >= 1; --i) names.push_back(file(i * 60));
  // The list is capped at ten. The two oldest files are deleted from disk and counted under the
  // count-only label with value 2.
  const auto files = AnalyticsInternal(config, *recorder, *envelope).prepareFileList();
  ASSERT_EQ(files.size(), 10u);
  EXPECT_EQ(files.front().filename(), names[2]);
  EXPECT_EQ(envelopeNames(), std::vector<std::string>(names.begin() + 2, names.end()));
  ASSERT_EQ(meta().size(), 1u);
  EXPECT_EQ(meta()[0]["value"], 2);
  EXPECT_EQ(meta()[0]["label"], "envelop_file_count_out");
}

TEST_F(AnalyticsJobTest, BackOffAndPolicyDecideWhetherAJobStarts) {
  struct Case {
    int policy;
    int defcon;
    double sinceLast;  // seconds since the last attempt; 0: none stored
    int kind;
    bool background;
    bool starts;
  };
  // The defcon levels 1, 2 and 3 hold kind 0 off for 14400, 28800 and 86400 s, with the exact mark
  // starting. A negative gap means the clock went back and starts at once. For kind 1, policy 0
  // needs 16 s (15 refuses), policy 6 starts at 91 s but not at 30, and policy 8 starts at 93601 s
  // but not at 93600. In the background, policies 6 and 8 start regardless. Under policies 1 and
  // 99, kind 1 never starts.
  const std::vector<Case> cases = {
      {1, 0, 0, 0, false, true},       {1, 0, 0, 1, false, false},
      {1, 1, 14399, 0, false, false},  {1, 1, 14400, 0, false, true},
      {1, 2, 28799, 0, false, false},  {1, 2, 28800, 0, false, true},
      {1, 3, 86399, 0, false, false},  {1, 3, 86400, 0, false, true},
      {1, 2, -5, 0, false, true},      // the clock went back: no back-off
      {0, 0, 15, 1, false, false},     {0, 0, 16, 1, false, true},   {0, 0, -1, 1, false, true},
      {6, 0, 30, 1, false, false},     {6, 0, 91, 1, false, true},   {6, 0, 30, 1, true, true},
      {8, 0, 93600, 1, false, false},  {8, 0, 93601, 1, false, true}, {8, 0, 5, 1, true, true},
      {99, 0, 0, 0, false, true},      {99, 0, 0, 1, false, false},
  };
  for (const auto& c : cases) {
    config.reportPolicy = c.policy;
    make({okReply()});
    // The back-off level and the last attempt time are both read from preferences.
    prefs().setValue("anDefcon", std::int64_t{c.defcon});
    if (c.sinceLast != 0) {
      prefs().setValue("lastPostInterval", clock().now() - c.sinceLast);
    } else {
      prefs().removeObjectForKey("lastPostInterval");
    }
    job->setInBackground(c.background);
    // A fresh file gives a job that passes the checks something to send; it is removed after the
    // case.
    file(10);
    EXPECT_EQ(runJob(c.kind), c.starts) << "policy " << c.policy << " defcon " << c.defcon << " since "
                                        << c.sinceLast << " kind " << c.kind;
    for (const auto& name : envelopeNames()) std::filesystem::remove(AnalyticsEnvelope::directory() / name);
  }
}

TEST_F(AnalyticsJobTest, NoJobWithoutSessionNetworkOrWhileTerminating) {
  file(10);
  // Rebuilt without beginSession, so the first run finds no session.
  recorder = std::make_unique<AnalyticsRecorder>(AnalyticsEnvelope::directory());
  envelope = std::make_unique<AnalyticsEnvelope>(config, *recorder);
  job = std::make_unique<AnalyticsJob>(config, *recorder, *envelope);
  EXPECT_FALSE(runJob());  // no session yet
  recorder->beginSession();
  log::LogCapture logs;
  // While the app is being terminated the job refuses and logs why; clearing the flag lets the
  // same job start.
  job->setBeingTerminated(true);
  EXPECT_FALSE(runJob());
  EXPECT_TRUE(logs.contains("check commit job=NO due to appbekilling"));
  job->setBeingTerminated(false);
  EXPECT_TRUE(runJob());
}

TEST_F(AnalyticsJobTest, UploadPostsEachFileWithItsHeadersAndAppliesTheReply) {
  const auto imprint = soundImprint({{"defcon", "2"}});
  // The first reply carries an imprint that sets defcon 2; the second is plain.
  make({okReply(&imprint), okReply()});
  file(20);
  file(10);
  log::LogCapture logs;
  ASSERT_TRUE(runJob());
  const auto posted = endpoint->posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].url, "http://primary.invalid/app_logs");
  // The body is the file's bytes as written by file(): 100 'x' characters.
  EXPECT_EQ(posted[0].body, std::string(100, 'x'));
  EXPECT_EQ(posted[0].header("Msg-Type"), "envelope/json");
  EXPECT_EQ(posted[0].header("Content-Type"), "envelope/json");
  EXPECT_EQ(posted[0].header("X-Analytics-UTC"), std::to_string(static_cast<long long>(clock().now() * 1000)));
  // The last part of the Sdk header is the uppercase hex MD5 of the app key.
  const auto keyMd5 = crypto::md5(config.appKey);
  EXPECT_EQ(posted[0].header("X-Analytics-Sdk"),
            "iOS/4.1.0 Quizdeck/1.0.0 TestPhone/6.1 " + crypto::hexUpper(keyMd5.data(), keyMd5.size()));
  EXPECT_TRUE(envelopeNames().empty());
  EXPECT_EQ(prefs().integerForKey("anSuccessfulRequests"), 2);
  // The time of this upload is stored, and the back-off measures from it.
  EXPECT_EQ(prefs().doubleForKey("lastPostInterval"), clock().now());
  EXPECT_EQ(AnalyticsPayloadBuild::defcon(), 2);
  EXPECT_TRUE(logs.contains("prepare to post log data"));
  EXPECT_TRUE(logs.contains("(Response Applog) {\"success\": \"ok\"}"));

  // The level the reply set now holds the next upload off for 8 hours.
  file(5);
  // Defcon 2 holds off 28800 s: one second short still refuses, and the exact mark starts.
  clock().advance(8 * 3600 - 1);
  EXPECT_FALSE(runJob());
  clock().advance(1);
  EXPECT_TRUE(runJob());
}

TEST_F(AnalyticsJobTest, FailedRepliesKeepTheFileAndStop) {
  struct Case {
    const char* what;
    std::vector<AnalyticsReply> replies;
    std::size_t posts;
    std::string logLine;
  };
  // A 200 only counts as success with a Thrift content type and a non-empty body. A 503 or a
  // refused connection fails as well, and a transport error logs the platform's error description.
  const std::vector<Case> cases = {
      {"wrong content type", {{200, "text/html", replyBytes(1), ""}}, 2, "(Response Applog) {\"fail\": \"statusCode\":200}"},
      {"empty body", {{200, "application/thrift", "", ""}}, 2, "(Response Applog) {\"fail\": \"statusCode\":200}"},
      {"server error", {{503, "application/thrift", replyBytes(1), ""}}, 2, "(Response Applog) {\"fail\": \"statusCode\":503}"},
      {"transport error", {{0, "", "", "refused"}}, 2,
       "(Error   Applog) " + platform::http_error::description(platform::http_error::kCannotConnectToHost)},
  };
  for (const auto& c : cases) {
    make(c.replies);
    // Each case starts with no stored attempt time.
    prefs().removeObjectForKey("lastPostInterval");
    const auto first = file(20);
    const auto second = file(10);
    log::LogCapture logs;
    ASSERT_TRUE(runJob()) << c.what;
    EXPECT_EQ(endpoint->posted().size(), c.posts) << c.what;  // primary and fallback, then stop
    // The first file failed on both hosts, so the second is never tried and both stay on disk.
    EXPECT_EQ(envelopeNames(), (std::vector<std::string>{first, second})) << c.what;
    EXPECT_TRUE(logs.contains(c.logLine)) << c.what;
    EXPECT_TRUE(logs.contains("ERROR: post data failed!")) << c.what;
    EXPECT_EQ(prefs().integerForKey("anFailedRequests"), 2) << c.what;
    prefs().removeObjectForKey("anFailedRequests");
    for (const auto& name : envelopeNames()) std::filesystem::remove(AnalyticsEnvelope::directory() / name);
  }
}

TEST_F(AnalyticsJobTest, FallbackAddressTakesOverWhenThePrimaryFails) {
  // The refused primary counts one failure. The first file then goes to the fallback and the
  // second is posted as well, which makes three posts, one failure and two successes.
  make({{0, "", "", "refused"}, okReply(), okReply()});
  file(20);
  file(10);
  ASSERT_TRUE(runJob());
  const auto posted = endpoint->posted();
  ASSERT_EQ(posted.size(), 3u);
  EXPECT_EQ(posted[1].url, "http://fallback.invalid/app_logs");
  EXPECT_TRUE(envelopeNames().empty());
  EXPECT_EQ(prefs().integerForKey("anFailedRequests"), 1);
  EXPECT_EQ(prefs().integerForKey("anSuccessfulRequests"), 2);
}

TEST_F(AnalyticsJobTest, PrimaryFailureUnderBackOffDropsEveryPendingFile) {
  prefs().setValue("anDefcon", std::int64_t{1});
  // With a back-off level set, one failure on the primary drops every pending file and no fallback
  // is tried.
  make({{500, "text/plain", "busy", ""}});
  file(30);
  file(20);
  ASSERT_TRUE(runJob());
  EXPECT_EQ(endpoint->posted().size(), 1u);  // no fallback, no second file
  EXPECT_TRUE(envelopeNames().empty());
}

// The upload goes out through the platform's request queue; a job that is
// destroyed while a post is out cancels it and hears nothing more.
TEST_F(AnalyticsJobTest, DestroyedJobCancelsItsPostAndKeepsTheFile) {
  const auto name = file(10);
  // Without serve() the post stays pending on the queue.
  ASSERT_TRUE(job->preparePerformJob(0));
  ASSERT_EQ(queue->pending().size(), 1u);
  EXPECT_EQ(queue->pending()[0]->request.method, "POST");
  EXPECT_EQ(queue->pending()[0]->request.url, "http://primary.invalid/app_logs");
  // Destroying the job takes its request off the queue, so no reply arrives, neither counter is
  // written and the file stays.
  job.reset();
  EXPECT_TRUE(queue->pending().empty());
  loop().runUntilIdle();
  EXPECT_EQ(prefs().integerForKey("anSuccessfulRequests"), std::nullopt);
  EXPECT_EQ(prefs().integerForKey("anFailedRequests"), std::nullopt);
  EXPECT_EQ(envelopeNames(), std::vector<std::string>{name});
}

TEST_F(AnalyticsJobTest, FirstUploadPacksAnEnvelopeWhenThereIsNone) {
  recorder->event("sign_on");
  ASSERT_TRUE(runJob());
  const auto posted = endpoint->posted();
  ASSERT_EQ(posted.size(), 1u);
  // The posted envelope's entity is zlib-compressed JSON, and its length field is the inflated
  // size.
  const auto e = AnalyticsCodec::readEnvelope(posted[0].body);
  const auto payload = nlohmann::json::parse(inflate(e.entity, static_cast<std::size_t>(e.length)));
  EXPECT_EQ(payload["body"]["ekv"][0]["id"], "sign_on");
  EXPECT_TRUE(payload["body"].contains("activate_msg"));
  // Nothing left to say: the next job has nothing to send.
  clock().advance(60);
  // The recorder was emptied into that envelope and the sent file deleted, so the job has nothing
  // to send.
  EXPECT_FALSE(runJob());
}

}  // namespace
}  // namespace quizdeck::testing
