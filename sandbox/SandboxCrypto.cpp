/*
 * Gives the sandbox its MD5 and DES-ECB helpers on nettle, with hex as input and output.
 * Encryption adds PKCS#7 padding, and decryption checks that padding before removing it.
 */
#include "SandboxCrypto.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>
#include <vector>

namespace quizdeck::sandbox {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// Writes two lowercase hex digits per byte, high nibble first.
std::string toHex(const uint8_t* bytes, size_t length) {
  std::string out;
  out.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    out.push_back(kHexDigits[bytes[i] >> 4]);
    out.push_back(kHexDigits[bytes[i] & 0x0f]);
  }
  return out;
}

// Accepts both upper and lower case on input, though toHex writes only lowercase; -1 marks a
// character that is not hex.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the first DES_KEY_SIZE (8) bytes of a longer key are used, and a shorter key fails.
bool makeKey(des_ctx& context, std::string_view key) {
  if (key.size() < DES_KEY_SIZE) return false;
  // Weak keys are accepted: the application key is fixed and not ours to choose.
  des_set_key(&context, reinterpret_cast<const uint8_t*>(key.data()));
  return true;
}

}  // namespace

std::string md5Hex(std::string_view bytes) {
  md5_ctx context;
  md5_init(&context);
  md5_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&context, MD5_DIGEST_SIZE, digest);
  return toHex(digest, MD5_DIGEST_SIZE);
}

std::string desEncryptHex(std::string_view plain, std::string_view key) {
  des_ctx context;
  if (!makeKey(context, key)) return {};
  // Padding is always 1 to 8 bytes, so decryption can always remove it: 5 bytes of text get 3
  // bytes of value 3, and 16 bytes get a whole extra block of eight 8s.
  const size_t padding = DES_BLOCK_SIZE - plain.size() % DES_BLOCK_SIZE;
  std::vector<uint8_t> buffer(plain.begin(), plain.end());
  buffer.insert(buffer.end(), padding, static_cast<uint8_t>(padding));
  std::vector<uint8_t> cipher(buffer.size());
  // In ECB mode each 8-byte block is encrypted on its own under the same key.
  des_encrypt(&context, buffer.size(), cipher.data(), buffer.data());
  return toHex(cipher.data(), cipher.size());
}

std::optional<std::string> desDecryptHex(std::string_view hex, std::string_view key) {
  // Only whole blocks pass, at 16 hex digits per 8-byte block, so "ab" or 20 digits give nothing.
  if (hex.empty() || hex.size() % (2 * DES_BLOCK_SIZE) != 0) return std::nullopt;
  std::vector<uint8_t> cipher(hex.size() / 2);
  for (size_t i = 0; i < cipher.size(); ++i) {
    const int high = hexValue(hex[2 * i]);
    const int low = hexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    cipher[i] = static_cast<uint8_t>(high * 16 + low);
  }
  des_ctx context;
  if (!makeKey(context, key)) return std::nullopt;
  std::vector<uint8_t> plain(cipher.size());
  des_decrypt(&context, cipher.size(), plain.data(), cipher.data());
  if (plain.empty()) return std::nullopt;
  const uint8_t padding = plain[plain.size() - 1];
  // A last byte of 0 or above 8 cannot be PKCS#7 padding; the loop then checks that each of the
  // last `padding` bytes equals it.
  if (padding == 0 || padding > DES_BLOCK_SIZE) return std::nullopt;
  for (size_t i = plain.size() - padding; i < plain.size(); ++i) {
    if (plain[i] != padding) return std::nullopt;
  }
  return std::string(plain.begin(), plain.end() - padding);
}

}  // namespace quizdeck::sandbox
