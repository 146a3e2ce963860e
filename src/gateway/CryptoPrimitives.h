#pragma once
// The thin layer over the cipher library: MD5, single DES in ECB mode and
// AES-128 in CBC mode, both with PKCS#7 padding, plus hex text.
//
// Every function is pure and thread-safe; bytes in, bytes out. Decryption
// reports a cipher text that is not a whole number of blocks, or whose
// padding is not sound, as nothing (never an exception).

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizdeck::crypto {

using Bytes = std::vector<std::uint8_t>;
using Md5Digest = std::array<std::uint8_t, 16>;
using DesKey = std::array<std::uint8_t, 8>;
using Aes128Key = std::array<std::uint8_t, 16>;
using Aes128Iv = std::array<std::uint8_t, 16>;

inline std::string_view asText(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// MD5 (RFC 1321) of the bytes.
Md5Digest md5(const std::uint8_t* data, std::size_t size);
inline Md5Digest md5(std::string_view text) {
  return md5(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
// MD5 as 32 lowercase hex digits.
std::string md5Hex(std::string_view text);

// The DES key made from a key text: its first 8 bytes, zero bytes after the
// end of a shorter text (never read past it).
DesKey desKeyFromText(std::string_view keyText);

// DES (FIPS 46-3), ECB, PKCS#7: n bytes give (n div 8 + 1) * 8 bytes. Weak
// keys and parity bits are accepted as they are.
Bytes desEcbEncrypt(const DesKey& key, const std::uint8_t* data, std::size_t size);
inline Bytes desEcbEncrypt(const DesKey& key, std::string_view text) {
  return desEcbEncrypt(key, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
// Nothing when the size is not a positive multiple of 8 or the padding is bad.
std::optional<Bytes> desEcbDecrypt(const DesKey& key, const std::uint8_t* data, std::size_t size);
inline std::optional<Bytes> desEcbDecrypt(const DesKey& key, const Bytes& data) {
  return desEcbDecrypt(key, data.data(), data.size());
}

// AES-128, CBC, PKCS#7: n bytes give (n div 16 + 1) * 16 bytes.
Bytes aes128CbcEncrypt(const Aes128Key& key, const Aes128Iv& iv, const std::uint8_t* data, std::size_t size);
inline Bytes aes128CbcEncrypt(const Aes128Key& key, const Aes128Iv& iv, const Bytes& data) {
  return aes128CbcEncrypt(key, iv, data.data(), data.size());
}
// Nothing when the size is not a positive multiple of 16 or the padding is bad.
std::optional<Bytes> aes128CbcDecrypt(const Aes128Key& key, const Aes128Iv& iv, const std::uint8_t* data,
                                      std::size_t size);
inline std::optional<Bytes> aes128CbcDecrypt(const Aes128Key& key, const Aes128Iv& iv, const Bytes& data) {
  return aes128CbcDecrypt(key, iv, data.data(), data.size());
}

// Two hex digits per byte, no separators ("%02X" / "%02x").
std::string hexUpper(const std::uint8_t* data, std::size_t size);
std::string hexLower(const std::uint8_t* data, std::size_t size);
inline std::string hexUpper(const Bytes& bytes) { return hexUpper(bytes.data(), bytes.size()); }
inline std::string hexLower(const Bytes& bytes) { return hexLower(bytes.data(), bytes.size()); }
template <std::size_t N>
std::string hexLower(const std::array<std::uint8_t, N>& bytes) {
  return hexLower(bytes.data(), N);
}

// The gateway's lenient hex reading: two characters at a time from the
// start, each pair read as a base-16 number up to its first non-hex
// character ("1z" gives 0x01, "zz" gives 0); an odd last character is
// ignored; either case is accepted. Never fails.
Bytes hexDecodeLenient(std::string_view text);

}  // namespace quizdeck::crypto
