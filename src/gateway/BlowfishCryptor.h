#pragma once
// Blowfish as the gateway's resource tokens use it: the standard cipher
// (Schneier, 1993) over whole 8-byte blocks in ECB, CBC or CFB-64 mode,
// every call starting from the all-zero vector, with the text handling the
// resource server relies on (odd keys extended with "0", texts padded with
// zero bytes, uppercase hex out).
//
// One shared instance (sharedCryptor). Not thread-safe: main thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizdeck {

// A scheduled Blowfish key: the 18-word P-array and the four S-boxes.
class BlowfishContext final {
 public:
  // Schedules the key bytes (cut to 56; an empty key leaves the initial
  // tables without key bytes before the expansion).
  explicit BlowfishContext(std::string_view keyBytes);

  void encryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  void decryptBlock(std::uint32_t& left, std::uint32_t& right) const;

  enum class Mode { ecb, cbc, cfb64 };
  // Enciphers or deciphers the whole 8-byte blocks of `data` in place from
  // the all-zero vector; a trailing partial block is left as it is.
  void encrypt(Mode mode, std::uint8_t* data, std::size_t size) const;
  void decrypt(Mode mode, std::uint8_t* data, std::size_t size) const;

 private:
  std::uint32_t f(std::uint32_t x) const;

  std::array<std::uint32_t, 18> p_;
  std::array<std::array<std::uint32_t, 256>, 4> s_;
};

class BlowfishCryptor final {
 public:
  BlowfishCryptor() = default;
  BlowfishCryptor(const BlowfishCryptor&) = delete;
  BlowfishCryptor& operator=(const BlowfishCryptor&) = delete;

  static BlowfishCryptor& sharedCryptor();

  // Mode numbers of the callers: 1 CBC, 2 CFB-64, anything else ECB.
  static BlowfishContext::Mode modeFromNumber(int mode);

  // Schedules `key` unless it equals the stored key. An empty key logs
  // "秘钥不能为空" and is scheduled without key bytes; a key of odd length
  // (in characters) gets "0" appended, and the extended text is stored, so
  // an odd key is scheduled again on every call.
  void setKey(const std::string& key);
  // The key scheduled last, after extension; absent before the first.
  const std::optional<std::string>& key() const { return key_; }
  // How many keys have been scheduled so far (521 block encryptions each).
  std::size_t keySchedules() const { return keySchedules_; }

  // Pads the UTF-8 bytes of `text` with zero bytes to a whole number of
  // blocks and enciphers all of them; uppercase hex of the cipher bytes. An
  // empty text logs "不能加密空字符" and gives nothing.
  std::optional<std::string> encryptString(const std::string& text, const std::string& key, int mode);
  // Deciphers the whole blocks of the hex text (read leniently) and gives
  // the bytes up to the first zero byte. An empty text logs "不能解密空字符"
  // and gives nothing.
  std::optional<std::string> decryptString(const std::string& hexText, const std::string& key, int mode);

 private:
  std::optional<std::string> key_;
  std::optional<BlowfishContext> context_;
  std::size_t keySchedules_ = 0;
};

}  // namespace quizdeck
