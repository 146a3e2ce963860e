/*
 * Turns the recorder's payload into one envelope file. The payload is compressed with zlib. A
 * device signature and a per-envelope GUID are derived from MD5 digests and the current second.
 * The entity may be AES-encrypted. ANEnvelope is filled with a serial number and checksum and
 * written under a millisecond-stamped name. The signature, serial number and first-activation time
 * persist in the preferences between envelopes. Only a written file clears the recorder's packed
 * data. Each build also refreshes the exchange identity file beside the envelopes.
 */
#include "analytics/AnalyticsEnvelope.h"

#include <cmath>
#include <system_error>

#include <nlohmann/json.hpp>
#include <thrift/TApplicationException.h>
#include <zlib.h>

#include "analytics/AnalyticsCodec.h"
#include "analytics/AnalyticsIdentity.h"
#include "analytics/AnalyticsPayloadBuild.h"
#include "analytics/AnalyticsRecorder.h"
#include "platform/Platform.h"
#include "support/FileUtil.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

constexpr const char* kSignatureKey = "anSignature";
constexpr const char* kSerialKey = "anSerialNum";
constexpr const char* kActivateKey = "anActivateMsg";

std::string hexOf(const AnalyticsEnvelope::Digest32& bytes) { return crypto::hexLower(bytes.data(), bytes.size()); }

std::optional<AnalyticsEnvelope::Digest32> storedSignature() {
  const auto stored = platform::preferences().dataForKey(kSignatureKey);
  // A stored value of another size cannot key the cipher: make a new one.
  if (!stored || stored->size() != 32) return std::nullopt;
  AnalyticsEnvelope::Digest32 signature{};
  std::copy(stored->begin(), stored->end(), signature.begin());
  return signature;
}

}  // namespace

AnalyticsEnvelope::AnalyticsEnvelope(AnalyticsConfig config, AnalyticsRecorder& recorder)
    : config_(std::move(config)), recorder_(recorder), identity_(AnalyticsIdentity::identityDigest()) {}

std::filesystem::path AnalyticsEnvelope::directory() {
  auto dir = platform::paths().cachesDir() / ".analytics";
  std::error_code ec;
  // Creation errors are swallowed through ec; the path is returned whether or not the directory
  // now exists.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

const crypto::Aes128Iv& AnalyticsEnvelope::encryptionIv() {
  // One static value, built on first use and shared by every envelope.
  static const crypto::Aes128Iv iv = {0x5d, 0x2e, 0x8b, 0x17, 0xc0, 0x4a, 0x96, 0xf3,
                                      0xe1, 0xb7, 0xd2, 0xc8, 0x5a, 0x0f, 0x43, 0x96};
  return iv;
}

crypto::Aes128Key AnalyticsEnvelope::encryptionKey(const Digest32& signature) {
  crypto::Aes128Key key{};
  // Sixteen bytes, from index 1 through index 16; byte 0 is skipped.
  std::copy(signature.begin() + 1, signature.begin() + 17, key.begin());
  return key;
}

AnalyticsEnvelope::Digest32 AnalyticsEnvelope::mergedDigest(const crypto::Md5Digest& entity,
                                                            const crypto::Md5Digest& identity) {
  Digest32 merged{};
  // Index 0 takes entity[0], index 1 takes identity[0], and index 30 and 31 take entity[15] and
  // identity[15].
  for (std::size_t i = 0; i < merged.size(); ++i) merged[i] = i % 2 == 0 ? entity[i / 2] : identity[(i - 1) / 2];
  return merged;
}

AnalyticsEnvelope::Digest32 AnalyticsEnvelope::guid(const Digest32& merged, const Digest32* signature,
                                                    std::uint32_t tsSecs) {
  Digest32 out = merged;
  for (std::size_t i : {0u, 1u, 30u, 31u}) out[i] = signature ? (*signature)[i] : 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // With tsSecs 0x01020304, indexes 0, 4, 8… are XORed with 0x04, indexes 1, 5… with 0x03,
    // indexes 2, 6… with 0x02, and indexes 3, 7… with 0x01.
    out[i] = static_cast<std::uint8_t>(out[i] ^ ((tsSecs >> (8 * (i % 4))) & 0xff));
  }
  return out;
}

std::optional<crypto::Bytes> AnalyticsEnvelope::entityData(const std::string& payload) {
  // The raw limit is tested before any compression work; equal to the limit already counts as too
  // large.
  if (payload.size() >= kMaxPayloadBytes) {
    // The oversized data goes first, so the meta event itself survives for
    // the next envelope.
    recorder_.discardData();
    recorder_.metaEvent("__data_size_of", static_cast<std::int64_t>(payload.size()), "envelope_raw");
    return std::nullopt;
  }
  // compressBound gives the worst-case output size; the buffer is shrunk to the real size once
  // compress2 succeeds.
  uLongf size = compressBound(static_cast<uLong>(payload.size()));
  crypto::Bytes compressed(size);
  const int rc = compress2(compressed.data(), &size, reinterpret_cast<const Bytef*>(payload.data()),
                           static_cast<uLong>(payload.size()), Z_DEFAULT_COMPRESSION);
  if (rc != Z_OK) {
    log::debug("analytics payload not compressed: zlib {}", rc);
    return std::nullopt;
  }
  compressed.resize(size);
  if (compressed.size() >= kMaxEntityBytes) {
    recorder_.discardData();
    recorder_.metaEvent("__data_size_of", static_cast<std::int64_t>(compressed.size()), "envelope_deflated");
    return std::nullopt;
  }
  return compressed;
}

bool AnalyticsEnvelope::shouldEncrypt() const {
  const auto codex = AnalyticsPayloadBuild::imprintValueWithKey("codex");
  // The imprint's "1" or "0" overrides the application setting; any other value or no value falls
  // back to config_.encryptEnabled.
  if (codex == "1") return true;
  if (codex == "0") return false;
  return config_.encryptEnabled;
}

AnalyticsEnvelope::Digest32 AnalyticsEnvelope::signatureFor(const Digest32& merged, std::uint32_t tsSecs) {
  if (auto stored = storedSignature()) return *stored;
  // A new signature is a GUID made without a signature, so bytes 0, 1, 30 and 31 start at zero
  // before the time XOR. It is stored even if the flush fails.
  const Digest32 made = guid(merged, nullptr, tsSecs);
  auto& prefs = platform::preferences();
  prefs.setValue(kSignatureKey, crypto::Bytes(made.begin(), made.end()));
  if (!prefs.synchronize()) log::debug("analytics signature not persisted");
  return made;
}

bool AnalyticsEnvelope::makeEnvelopeData() {
  // The count is taken before packing because a successful write clears the packed data from the
  // recorder.
  const auto packedEvents = recorder_.eventCount();
  const bool written = makeEnvelopeDataWithPayload(AnalyticsPayloadBuild::payload(config_, recorder_));
  if (written) {
    auto& prefs = platform::preferences();
    // anPeriodEvtCount grows by the packed events of each written envelope.
    prefs.setValue("anPeriodEvtCount", prefs.integerForKey("anPeriodEvtCount").value_or(0) + packedEvents);
  }
  return written;
}

bool AnalyticsEnvelope::makeEnvelopeDataWithPayload(const std::string& payload) {
  auto entity = entityData(payload);
  if (!entity) return false;
  auto& prefs = platform::preferences();
  const double now = platform::clock().now();
  // The clock's seconds are floored and narrowed to 32 bits; the same tsSecs feeds the signature,
  // the GUID and ts_secs.
  const auto tsSecs = static_cast<std::uint32_t>(static_cast<std::int64_t>(std::floor(now)));

  auto entityMd5 = crypto::md5(entity->data(), entity->size());
  const Digest32 signature = signatureFor(mergedDigest(entityMd5, identity_), tsSecs);
  Digest32 envelopeGuid = guid(mergedDigest(entityMd5, identity_), &signature, tsSecs);

  int codex = 0;
  if (shouldEncrypt()) {
    *entity = crypto::aes128CbcEncrypt(encryptionKey(signature), encryptionIv(), *entity);
    entityMd5 = crypto::md5(entity->data(), entity->size());
    envelopeGuid = guid(mergedDigest(entityMd5, identity_), &signature, tsSecs);
    codex = 1;
  }

  auto serial = prefs.integerForKey(kSerialKey);
  if (!serial) {
    // Serial numbers start at 1 when none is stored.
    serial = 1;
    prefs.setValue(kSerialKey, *serial);
  }

  ANEnvelope envelope;
  envelope.version = "V1.0";
  envelope.address = config_.appKey;
  envelope.signature = hexOf(signature);
  envelope.serial_num = static_cast<std::int32_t>(*serial);
  envelope.ts_secs = static_cast<std::int32_t>(tsSecs);
  // length is the uncompressed payload size, not the size of the entity.
  envelope.length = static_cast<std::int32_t>(payload.size());
  envelope.entity.assign(entity->begin(), entity->end());
  envelope.guid = hexOf(envelopeGuid);
  // The checksum is the MD5 of signature, serial, time, length and GUID, concatenated as decimal
  // and hex text.
  envelope.checksum = crypto::md5Hex(envelope.signature + std::to_string(envelope.serial_num) +
                                     std::to_string(envelope.ts_secs) + std::to_string(envelope.length) +
                                     envelope.guid);
  // __set_codex marks codex as set, so it is serialized even when it is 0.
  envelope.__set_codex(codex);

  bool written = false;
  try {
    const auto bytes = AnalyticsCodec::write(envelope);
    // Two envelopes in the same millisecond must not overwrite each other.
    auto ms = static_cast<std::int64_t>(std::floor(now * 1000.0));
    const auto dir = directory();
    std::filesystem::path file;
    std::error_code ec;
    do {
      file = dir / (std::to_string(ms++) + "_envelope.log");
    } while (std::filesystem::exists(file, ec));
    written = support::writeFileAtomically(file, bytes);
    if (!written) log::debug("analytics envelope not written: {}", file.string());
    if (written && !prefs.valueForKey(kActivateKey)) {
      // The activation time is recorded once, on the first envelope that reaches disk.
      prefs.setValue(kActivateKey, static_cast<std::int64_t>(std::floor(now * 1000.0)));
    }
  } catch (const apache::thrift::TException& e) {
    log::debug("Exception occurred: {}, {}", "TException", e.what());
  }

  // The serial advances whether or not the file was written.
  prefs.setValue(kSerialKey, *serial + 1);
  const auto signatureText = hexOf(signature);
  if (signatureText.empty()) {
    log::debug("WARNING signature is nil.");
  } else {
    writeExchangeIdentity(signatureText);
  }
  // Clearing only after a write keeps unwritten data for the next envelope.
  if (written) recorder_.clearPacked();
  if (!prefs.synchronize()) log::debug("analytics serial number not persisted");
  return written;
}

void AnalyticsEnvelope::writeExchangeIdentity(const std::string& signatureText) const {
  const auto signature = storedSignature();
  // The persisted signature is reread here; without one, no identity file is written.
  if (!signature) return;
  nlohmann::ordered_json identity;
  identity["appkey"] = config_.appKey;
  if (auto anid = AnalyticsPayloadBuild::imprintValueWithKey("anid")) identity["anid"] = *anid;
  identity["signature"] = signatureText;
  // The checksum is the uppercase MD5 hex of the lowercase hex of signature bytes 2 through 17.
  const auto inner = crypto::hexLower(signature->data() + 2, 16);
  const auto innerMd5 = crypto::md5(inner);
  identity["checksum"] = crypto::hexUpper(innerMd5.data(), innerMd5.size());
  // The replace handler keeps invalid UTF-8 in the key or anid from throwing during dump.
  const auto text = identity.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const auto file = directory() / "exchangeIdentity.json";
  // An identical file, read up to 1 MiB, is left untouched.
  if (support::readFile(file, 1u << 20) == text) return;
  if (!support::writeFileAtomically(file, text)) log::debug("exchangeIdentity.json not written");
}

}  // namespace quizdeck
