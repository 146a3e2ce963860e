/*
 * Tests AnalyticsEnvelope on a headless platform: the fixture makes a recorder over the envelope
 * directory and an envelope from a config over that recorder. The tests cover the raw and deflated
 * size limits, how each envelope field follows from payload, identity, signature and the virtual
 * clock, signature and serial numbers across a restart, the choice to encrypt, and the identity
 * file. readOnly takes the single envelope file written, deletes it and decodes it, so every call
 * sees only the newest envelope.
 */
#include <random>

#include "AnalyticsTestSupport.h"
#include "analytics/AnalyticsIdentity.h"
#include "analytics/AnalyticsRecorder.h"
#include "support/FileUtil.h"
#include "testing/HeadlessTest.h"

namespace quizdeck::testing {
namespace {

class AnalyticsEnvelopeTest : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    config.appKey = "5a46f23d4daae522e5b87ccd";
    config.channel = "web";
    // The envelope is built over *recorder, so the recorder must exist first.
    recorder = std::make_unique<AnalyticsRecorder>(AnalyticsEnvelope::directory());
    envelope = std::make_unique<AnalyticsEnvelope>(config, *recorder);
  }
  void TearDown() override {
    // Reset in reverse order of construction, the envelope before the recorder, and both before
    // the platform is dropped.
    envelope.reset();
    recorder.reset();
    HeadlessTest::TearDown();
  }
  ANEnvelope readOnly() {
    const auto names = envelopeNames();
    // Exactly one envelope is expected; names.at(0) throws when none was written.
    EXPECT_EQ(names.size(), 1u);
    const auto bytes = support::readFile(AnalyticsEnvelope::directory() / names.at(0));
    std::filesystem::remove(AnalyticsEnvelope::directory() / names.at(0));
    return AnalyticsCodec::readEnvelope(*bytes);
  }
  // Collects the labels of body.cc.ve_meta, the meta entries the envelope records when it refuses
  // a payload.
  std::vector<std::string> metaLabels() const {
    std::vector<std::string> labels;
    const auto body = recorder->body();
    for (const auto& m : body["cc"]["ve_meta"]) labels.push_back(m["label"]);
    return labels;
  }

  AnalyticsConfig config;
  std::unique_ptr<AnalyticsRecorder> recorder;
  std::unique_ptr<AnalyticsEnvelope> envelope;
};

// A payload of exactly kMaxPayloadBytes is refused, recording one "envelope_raw" entry and
// dropping the cached event; one byte less passes, inflates back to itself and adds no entry.
TEST_F(AnalyticsEnvelopeTest, RawSizeLimitIsExact) {
  recorder->event("pending");
  EXPECT_FALSE(envelope->entityData(std::string(AnalyticsEnvelope::kMaxPayloadBytes, 'a')));
  EXPECT_EQ(metaLabels(), std::vector<std::string>{"envelope_raw"});
  EXPECT_EQ(recorder->body()["cc"]["ve_meta"][0]["value"], 4194304);
  EXPECT_EQ(recorder->body()["ekv"].size(), 0u);  // the cached events went

  const std::string justUnder(AnalyticsEnvelope::kMaxPayloadBytes - 1, 'a');
  const auto entity = envelope->entityData(justUnder);
  ASSERT_TRUE(entity);
  EXPECT_EQ(inflate(std::string(entity->begin(), entity->end()), justUnder.size()), justUnder);
  EXPECT_EQ(metaLabels().size(), 1u);
}

// The fixed seed 7 makes the noise the same on every run; random bytes barely compress, so the
// deflated size check refuses the payload, records "envelope_deflated" and writes no file.
TEST_F(AnalyticsEnvelopeTest, DeflatedSizeLimitDropsIncompressiblePayloads) {
  std::mt19937 random(7);
  std::string noise(230000, '\0');
  for (auto& c : noise) c = static_cast<char>(random() & 0xff);
  EXPECT_FALSE(envelope->makeEnvelopeDataWithPayload(noise));
  EXPECT_EQ(metaLabels(), std::vector<std::string>{"envelope_deflated"});
  EXPECT_GE(recorder->body()["cc"]["ve_meta"][0]["value"].get<int>(), 209920);
  EXPECT_TRUE(envelopeNames().empty());
}

TEST_F(AnalyticsEnvelopeTest, EnvelopeFieldsFollowFromPayloadSignatureAndTime) {
  recorder->event("exam_started", {{"examid", "42"}});
  ASSERT_TRUE(envelope->makeEnvelopeData());
  const auto e = readOnly();
  // The time field is the virtual clock cut to whole seconds as 32 bits.
  const auto ts = static_cast<std::uint32_t>(clock().now());

  EXPECT_EQ(e.version, "V1.0");
  EXPECT_EQ(e.address, config.appKey);
  EXPECT_EQ(e.ts_secs, static_cast<int>(ts));
  EXPECT_EQ(e.codex, 0);
  // length is the inflated size, so inflating entity must give exactly that many bytes.
  const auto payload = inflate(e.entity, static_cast<std::size_t>(e.length));
  EXPECT_EQ(payload.size(), static_cast<std::size_t>(e.length));
  EXPECT_EQ(nlohmann::json::parse(payload)["body"]["ekv"][0]["id"], "exam_started");

  // The first envelope makes the signature: the GUID built without one.
  const auto entityMd5 = crypto::md5(e.entity);
  const auto merged = AnalyticsEnvelope::mergedDigest(entityMd5, AnalyticsIdentity::identityDigest());
  const auto signature = AnalyticsEnvelope::guid(merged, nullptr, ts);
  EXPECT_EQ(e.signature, crypto::hexLower(signature));
  EXPECT_EQ(prefs().dataForKey("anSignature"), crypto::Bytes(signature.begin(), signature.end()));
  EXPECT_EQ(e.guid, crypto::hexLower(AnalyticsEnvelope::guid(merged, &signature, ts)));
  EXPECT_EQ(e.checksum, crypto::md5Hex(e.signature + "1" + std::to_string(ts) + std::to_string(e.length) + e.guid));

  // Packed data is cleared, the activation is remembered once.
  EXPECT_FALSE(recorder->hasDataToPack());
  // The activation time is stored in milliseconds of the virtual clock.
  EXPECT_EQ(prefs().integerForKey("anActivateMsg"), static_cast<std::int64_t>(clock().now() * 1000));
  EXPECT_EQ(prefs().integerForKey("anPeriodEvtCount"), 1);
}

// With entity bytes 0..15 and identity bytes 0x80..0x8f, the merged digest interleaves them:
// merged[2k] is entity[k] and merged[2k+1] is identity[k].
TEST_F(AnalyticsEnvelopeTest, GuidMixesDigestsSignatureAndTime) {
  crypto::Md5Digest entity{}, identity{};
  for (int i = 0; i < 16; ++i) {
    entity[i] = static_cast<std::uint8_t>(i);
    identity[i] = static_cast<std::uint8_t>(0x80 + i);
  }
  const auto merged = AnalyticsEnvelope::mergedDigest(entity, identity);
  EXPECT_EQ(merged[0], 0x00);
  EXPECT_EQ(merged[1], 0x80);
  EXPECT_EQ(merged[30], 0x0f);
  EXPECT_EQ(merged[31], 0x8f);
  AnalyticsEnvelope::Digest32 signature;
  signature.fill(0xAA);
  // The assertions below trace a time of 0x04030201: byte i is XORed with 0x01, 0x02, 0x03, 0x04
  // by position modulo 4, taking bytes 0, 1, 30 and 31 from the signature and bytes 2 and 3 from
  // the merged digest.
  const auto guid = AnalyticsEnvelope::guid(merged, &signature, 0x04030201);
  EXPECT_EQ(guid[0], 0xAA ^ 0x01);
  EXPECT_EQ(guid[1], 0xAA ^ 0x02);
  EXPECT_EQ(guid[2], 0x01 ^ 0x03);  // entity byte 1
  EXPECT_EQ(guid[3], 0x81 ^ 0x04);  // identity byte 1
  EXPECT_EQ(guid[30], 0xAA ^ 0x03);
  EXPECT_EQ(guid[31], 0xAA ^ 0x04);
  // Without a signature and with time 0, the first byte is merged[0], which is 0.
  EXPECT_EQ(AnalyticsEnvelope::guid(merged, nullptr, 0)[0], 0);
}

TEST_F(AnalyticsEnvelopeTest, SignatureIsReusedAndSerialNumbersGrowByOne) {
  std::string firstSignature;
  // The clock moves 61 s between envelopes; each envelope uses the next serial number and keeps
  // the first signature.
  for (int serial = 1; serial <= 3; ++serial) {
    recorder->event("answers_submitted");
    ASSERT_TRUE(envelope->makeEnvelopeData());
    const auto e = readOnly();
    EXPECT_EQ(e.serial_num, serial);
    if (serial == 1) firstSignature = e.signature;
    EXPECT_EQ(e.signature, firstSignature);
    clock().advance(61);
  }
  // After serials 1 to 3 the stored number is 4, the one the next envelope takes.
  EXPECT_EQ(prefs().integerForKey("anSerialNum"), 4);
  // After a restart the stored signature and number carry on.
  envelope.reset();
  recorder.reset();
  // The signature and serial number live in preferences that survive restart(), so the rebuilt
  // envelope carries on with serial 4.
  restart();
  recorder = std::make_unique<AnalyticsRecorder>(AnalyticsEnvelope::directory());
  envelope = std::make_unique<AnalyticsEnvelope>(config, *recorder);
  ASSERT_TRUE(envelope->makeEnvelopeData());
  const auto e = readOnly();
  EXPECT_EQ(e.signature, firstSignature);
  EXPECT_EQ(e.serial_num, 4);
}

// The virtual clock does not move between the two calls, yet each envelope must get a file of its
// own.
TEST_F(AnalyticsEnvelopeTest, EnvelopesMadeInTheSameMillisecondAllSurvive) {
  ASSERT_TRUE(envelope->makeEnvelopeDataWithPayload("{\"a\":1}"));
  ASSERT_TRUE(envelope->makeEnvelopeDataWithPayload("{\"a\":2}"));
  EXPECT_EQ(envelopeNames().size(), 2u);
}

TEST_F(AnalyticsEnvelopeTest, EncryptionFollowsCodexThenTheSetting) {
  struct Case {
    const char* codex;  // nullptr: no imprint value
    bool setting;
    int expected;
  };
  // A codex of "1" turns encryption on and "0" turns it off whatever the setting; with no codex,
  // and for "2" and "yes", the expected result equals the setting.
  const std::vector<Case> cases = {{"1", false, 1}, {"0", true, 0},   {nullptr, true, 1},
                                   {nullptr, false, 0}, {"2", true, 1}, {"yes", false, 0}};
  for (const auto& c : cases) {
    // Removing the stored imprint first keeps one case's codex from reaching the next.
    prefs().removeObjectForKey("anImprint");
    if (c.codex) {
      const auto imprint = soundImprint({{"codex", c.codex}});
      ASSERT_TRUE(AnalyticsPayloadBuild::verifyResponseData(replyBytes(1, &imprint)));
    }
    config.encryptEnabled = c.setting;
    // A new envelope per case picks up the changed encryptEnabled.
    envelope = std::make_unique<AnalyticsEnvelope>(config, *recorder);
    const std::string payload = "{\"case\":\"" + std::string(c.codex ? c.codex : "-") + "\"}";
    ASSERT_TRUE(envelope->makeEnvelopeDataWithPayload(payload));
    const auto e = readOnly();
    EXPECT_EQ(e.codex, c.expected) << (c.codex ? c.codex : "none") << " " << c.setting;

    std::string compressed = e.entity;
    // An encrypted entity is AES-128-CBC over the deflated payload, keyed from the signature with
    // a fixed IV; decrypting it must give bytes that inflate to the payload.
    if (e.codex == 1) {
      const auto sig = crypto::hexDecodeLenient(e.signature);
      AnalyticsEnvelope::Digest32 signature{};
      std::copy(sig.begin(), sig.end(), signature.begin());
      const auto plain = crypto::aes128CbcDecrypt(AnalyticsEnvelope::encryptionKey(signature),
                                                  AnalyticsEnvelope::encryptionIv(), crypto::toBytes(e.entity));
      ASSERT_TRUE(plain);
      compressed.assign(plain->begin(), plain->end());
    }
    EXPECT_EQ(inflate(compressed, payload.size()), payload);
    // The GUID always stands for the bytes actually sent.
    const auto merged = AnalyticsEnvelope::mergedDigest(crypto::md5(e.entity), AnalyticsIdentity::identityDigest());
    const auto sig = crypto::hexDecodeLenient(e.signature);
    AnalyticsEnvelope::Digest32 signature{};
    std::copy(sig.begin(), sig.end(), signature.begin());
    EXPECT_EQ(e.guid, crypto::hexLower(AnalyticsEnvelope::guid(merged, &signature, static_cast<std::uint32_t>(e.ts_secs))));
  }
}

TEST_F(AnalyticsEnvelopeTest, ExchangeIdentityNamesTheDevice) {
  // The anid from the imprint must reach exchangeIdentity.json next to the app key and the stored
  // signature.
  const auto imprint = soundImprint({{"anid", "vendor-id-1"}});
  ASSERT_TRUE(AnalyticsPayloadBuild::verifyResponseData(replyBytes(1, &imprint)));
  ASSERT_TRUE(envelope->makeEnvelopeDataWithPayload("{}"));
  const auto text = support::readFile(AnalyticsEnvelope::directory() / "exchangeIdentity.json");
  ASSERT_TRUE(text);
  const auto identity = nlohmann::json::parse(*text);
  const auto signature = *prefs().dataForKey("anSignature");
  // The checksum is the uppercase hex MD5 of the lowercase hex of 16 signature bytes starting at
  // offset 2.
  const auto inner = crypto::md5(crypto::hexLower(signature.data() + 2, 16));
  EXPECT_EQ(identity["appkey"], config.appKey);
  EXPECT_EQ(identity["anid"], "vendor-id-1");
  EXPECT_EQ(identity["signature"], crypto::hexLower(signature));
  EXPECT_EQ(identity["checksum"], crypto::hexUpper(inner.data(), inner.size()));
}

}  // namespace
}  // namespace quizdeck::testing
