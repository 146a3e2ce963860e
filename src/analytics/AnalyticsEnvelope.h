#pragma once
// The envelope builder: packs the recorded analytics into one envelope file
// in the analytics directory (".analytics" under the caches directory).
//
// An envelope is the Thrift structure ANEnvelope whose entity is the
// zlib-compressed payload JSON, AES-encrypted when the imprint's "codex" (or,
// without one, the application setting) asks for it. The device's signature
// ("anSignature", 32 bytes) is made with the first envelope and reused by
// every later one; "anSerialNum" numbers the envelopes from 1. Payloads of
// 4194304 bytes or more, and compressed entities of 209920 bytes or more, are
// dropped with a meta event instead. Main thread only.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "analytics/AnalyticsConfig.h"
#include "gateway/CryptoPrimitives.h"

namespace quizdeck {

class AnalyticsRecorder;

class AnalyticsEnvelope final {
 public:
  using Digest32 = std::array<std::uint8_t, 32>;

  static constexpr std::size_t kMaxPayloadBytes = 4194304;
  static constexpr std::size_t kMaxEntityBytes = 209920;

  // Works on the recorder's data; both must outlive the builder.
  AnalyticsEnvelope(AnalyticsConfig config, AnalyticsRecorder& recorder);
  AnalyticsEnvelope(const AnalyticsEnvelope&) = delete;
  AnalyticsEnvelope& operator=(const AnalyticsEnvelope&) = delete;

  // The directory of envelope files (created when missing).
  static std::filesystem::path directory();

  // Packs the recorded data into a new envelope file. True when a file was
  // written; the packed data is then cleared from the recorder.
  bool makeEnvelopeData();
  // The same with a given payload text (the recording is still cleared).
  bool makeEnvelopeDataWithPayload(const std::string& payload);

  // The compressed entity of a payload, or nothing when a size limit is hit
  // (the meta event is recorded and the recorded data discarded).
  std::optional<crypto::Bytes> entityData(const std::string& payload);

  // Byte i of the result: entity digest byte i/2 for even i, identity digest
  // byte (i-1)/2 for odd i.
  static Digest32 mergedDigest(const crypto::Md5Digest& entity, const crypto::Md5Digest& identity);
  // The GUID: bytes 0, 1, 30, 31 from the signature (zero without one), then
  // every byte XORed with byte (i mod 4) of `tsSecs` in little-endian order.
  static Digest32 guid(const Digest32& merged, const Digest32* signature, std::uint32_t tsSecs);

  // The fixed initial vector of envelope encryption.
  static const crypto::Aes128Iv& encryptionIv();
  // The key of envelope encryption: signature bytes 1 to 16.
  static crypto::Aes128Key encryptionKey(const Digest32& signature);

 private:
  bool shouldEncrypt() const;
  Digest32 signatureFor(const Digest32& merged, std::uint32_t tsSecs);
  void writeExchangeIdentity(const std::string& signatureText) const;

  AnalyticsConfig config_;
  AnalyticsRecorder& recorder_;
  crypto::Md5Digest identity_;
};

}  // namespace quizdeck
