/*
 * Tests how AnalyticsPayloadBuild, aliased Reply, reads server replies and builds upload payloads.
 * An accepted reply merges a checksum-verified imprint into persisted preferences, saves the
 * identity tracking record and sets the defcon back-off level. A refused or unreadable reply
 * changes none of these. Replies come from replyBytes and soundImprint, whose checksum is computed
 * by imprintChecksum itself, so the checksum test pins its exact input string.
 */
#include "support/JsonReader.h"
#include "AnalyticsTestSupport.h"
#include "analytics/AnalyticsIdentity.h"
#include "analytics/AnalyticsRecorder.h"
#include "support/Log.h"
#include "testing/HeadlessTest.h"

namespace quizdeck::testing {
namespace {

using Reply = AnalyticsPayloadBuild;

class AnalyticsImprintTest : public HeadlessTest {};

TEST_F(AnalyticsImprintTest, AcceptedReplyMergesItsImprint) {
  const auto first = soundImprint({{"codex", "1"}, {"anid", "device-7"}});
  // resp_code 1 is what the reply check accepts; 0 is refused below.
  EXPECT_TRUE(Reply::verifyResponseData(replyBytes(1, &first)));
  EXPECT_EQ(Reply::imprintValueWithKey("codex"), "1");
  EXPECT_EQ(Reply::imprintValueWithKey("anid"), "device-7");

  // A later imprint replaces "codex", removes "anid" (no value), keeps the rest.
  const auto second = soundImprint({{"codex", "0"}, {"anid", "\x01unset"}, {"other", "x"}}, 4);
  EXPECT_TRUE(Reply::verifyResponseData(replyBytes(1, &second)));
  EXPECT_EQ(Reply::imprintValueWithKey("codex"), "0");
  EXPECT_EQ(Reply::imprintValueWithKey("anid"), std::nullopt);
  EXPECT_EQ(Reply::imprintValueWithKey("other"), "x");
  ASSERT_TRUE(Reply::storedImprint());
  EXPECT_EQ(Reply::storedImprint()->version, 4);
  // Stored Thrift-serialised, and persisted.
  EXPECT_TRUE(prefs().persisted().count("anImprint"));
}

TEST_F(AnalyticsImprintTest, AcceptedReplySavesTheIdentityTrackingRecord) {
  const AnalyticsConfig config;
  // Each call builds the header afresh, so it rereads the saved record and the current
  // identifiers.
  const auto tracking = [&] { return Reply::header(config)["id_tracking"]; };
  // Snapshot times are milliseconds of the test clock when the identifier is first seen.
  const auto firstSeen = static_cast<std::int64_t>(clock().now() * 1000.0);
  const nlohmann::json first = tracking();
  EXPECT_EQ(first["snapshots"]["idfv"]["identity"], AnalyticsIdentity::vendorIdentifier());
  EXPECT_EQ(first["snapshots"]["openudid"]["identity"], AnalyticsIdentity::openIdentifier());
  EXPECT_EQ(first["snapshots"]["idfv"]["ts"], firstSeen);
  EXPECT_EQ(first["snapshots"]["idfv"]["version"], 1);

  // Only an accepted reply saves what was reported.
  EXPECT_FALSE(Reply::verifyResponseData(replyBytes(0)));
  EXPECT_EQ(prefs().stringForKey("anIdTracking"), std::nullopt);
  ASSERT_TRUE(Reply::verifyResponseData(replyBytes(1)));
  ASSERT_TRUE(prefs().persisted().count("anIdTracking"));
  EXPECT_EQ(nlohmann::json::parse(*prefs().stringForKey("anIdTracking")), first);

  // Later envelopes report the saved snapshots; a changed identifier gets a
  // snapshot of its own with the next version.
  clock().advance(3600);
  EXPECT_EQ(tracking(), first);
  // A new vendor identifier is reported at version 2, stamped now: the first ts plus 3600000 ms.
  // The unchanged openudid snapshot stays as saved.
  prefs().setValue("anIdfv", std::string("0123456789abcdef0123456789abcdef"));
  const nlohmann::json moved = tracking();
  EXPECT_EQ(moved["snapshots"]["idfv"]["identity"], "0123456789abcdef0123456789abcdef");
  EXPECT_EQ(moved["snapshots"]["idfv"]["version"], 2);
  EXPECT_EQ(moved["snapshots"]["idfv"]["ts"], firstSeen + 3600 * 1000);
  EXPECT_EQ(moved["snapshots"]["openudid"], first["snapshots"]["openudid"]);

  // A damaged saved record starts afresh rather than failing the upload; so
  // does one nested deeper than any outside JSON may be (read as every
  // outside document is, depth-limited), even when its snapshot is sound.
  prefs().setValue("anIdTracking", std::string("{not json"));
  EXPECT_EQ(tracking()["snapshots"]["openudid"]["version"], 1);
  // kMaxDepth + 1 nested arrays: one level past what the reader allows, so the whole record is
  // discarded and the version restarts at 1.
  const std::string deep = std::string(support::JsonReader::kMaxDepth + 1, '[') +
                           std::string(support::JsonReader::kMaxDepth + 1, ']');
  prefs().setValue("anIdTracking", R"({"snapshots":{"openudid":{"identity":")" + AnalyticsIdentity::openIdentifier() +
                                       R"(","ts":1,"version":7,"pad":)" + deep + "}}}");
  EXPECT_EQ(tracking()["snapshots"]["openudid"]["version"], 1);
}

TEST_F(AnalyticsImprintTest, ChecksumSortsNamesIgnoringCaseAndSkipsUnsetValues) {
  ANTImprint imprint;
  const std::string b = "vb";
  imprint.property["b"] = imprintValue(&b, 2, "gb");
  imprint.property["A"] = imprintValue(nullptr, 1, "ga");
  imprint.version = 9;
  // Entries are taken in name order ignoring case, each as name, value if set, ts and guid,
  // followed by the version. Here A,1,ga then b,vb,2,gb then 9 give A1gabvb2gb9.
  EXPECT_EQ(Reply::imprintChecksum(imprint), crypto::md5Hex("A1gab" "vb2gb" "9"));
}

TEST_F(AnalyticsImprintTest, RejectedOrBadImprintChangesNothing) {
  const auto kept = soundImprint({{"codex", "1"}});
  ASSERT_TRUE(Reply::verifyResponseData(replyBytes(1, &kept)));
  const auto before = prefs().dataForKey("anImprint");

  auto bad = soundImprint({{"codex", "0"}, {"defcon", "3"}});
  // Flipping one checksum character leaves the reply accepted, but its imprint is dropped, so
  // codex and defcon keep their old values.
  bad.checksum[0] = bad.checksum[0] == 'a' ? 'b' : 'a';
  EXPECT_TRUE(Reply::verifyResponseData(replyBytes(1, &bad)));  // accepted, imprint ignored

  const auto refused = soundImprint({{"codex", "0"}});
  EXPECT_FALSE(Reply::verifyResponseData(replyBytes(0, &refused)));
  EXPECT_FALSE(Reply::verifyResponseData("not thrift at all"));

  EXPECT_EQ(prefs().dataForKey("anImprint"), before);
  EXPECT_EQ(Reply::imprintValueWithKey("codex"), "1");
  EXPECT_EQ(Reply::defcon(), 0);
}

TEST_F(AnalyticsImprintTest, DefconSetsTheBackOffLevel) {
  // Only "1", "2" and "3" set a level; any other value, including out-of-range and non-numeric
  // ones, gives 0.
  const std::vector<std::pair<std::string, int>> cases = {
      {"1", 1}, {"2", 2}, {"3", 3}, {"4", 0}, {"9", 0}, {"-1", 0}, {"x", 0}, {"0", 0}};
  for (const auto& [value, level] : cases) {
    const auto imprint = soundImprint({{"defcon", value}});
    ASSERT_TRUE(Reply::verifyResponseData(replyBytes(1, &imprint)));
    EXPECT_EQ(Reply::defcon(), level) << value;
  }
  const auto set = soundImprint({{"defcon", "2"}});
  ASSERT_TRUE(Reply::verifyResponseData(replyBytes(1, &set)));
  // A defcon entry with no value clears both the level and the stored key.
  const auto removed = soundImprint({{"defcon", "\x01unset"}});
  ASSERT_TRUE(Reply::verifyResponseData(replyBytes(1, &removed)));
  EXPECT_EQ(Reply::defcon(), 0);
  EXPECT_EQ(Reply::imprintValueWithKey("defcon"), std::nullopt);
}

TEST_F(AnalyticsImprintTest, PayloadCarriesHeaderAndRecording) {
  AnalyticsRecorder recorder(AnalyticsEnvelope::directory());
  recorder.beginSession();
  clock().advance(5);
  recorder.endSession();
  recorder.event("sign_on", {{"who", "u1"}});
  AnalyticsConfig config;
  config.appKey = "5a46f23d4daae522e5b87ccd";
  config.channel = "web";
  // The header carries config and device fields. The body carries the ended session, 5 s as 5000
  // ms, the event, and the activation message.
  const auto payload = nlohmann::json::parse(Reply::payload(config, recorder));
  const auto& header = payload["header"];
  EXPECT_EQ(header["appkey"], "5a46f23d4daae522e5b87ccd");
  EXPECT_EQ(header["channel"], "web");
  EXPECT_EQ(header["sdk_version"], "4.1.0");
  EXPECT_EQ(header["device_model"], "TestPhone");
  EXPECT_EQ(header["app_version"], "1.0.0");
  const auto& body = payload["body"];
  ASSERT_EQ(body["sessions"].size(), 1u);
  EXPECT_EQ(body["sessions"][0]["duration"], 5000);
  ASSERT_EQ(body["ekv"].size(), 1u);
  EXPECT_EQ(body["ekv"][0]["id"], "sign_on");
  EXPECT_TRUE(body.contains("activate_msg"));
}

}  // namespace
}  // namespace quizdeck::testing
