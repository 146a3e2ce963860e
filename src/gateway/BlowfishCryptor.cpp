/*
 * Implements Blowfish in two layers: BlowfishContext holds one key schedule and runs the block
 * function and three chaining modes over buffers in place, while BlowfishCryptor keeps one shared
 * context and reschedules it when the key text changes. Its string calls set the key, fit the
 * bytes to whole 8-byte blocks, run the chosen mode from a zero vector, and convert to or from
 * uppercase hex.
 */
#include "gateway/BlowfishCryptor.h"

#include <algorithm>

#include "gateway/BlowfishTables.h"
#include "gateway/CryptoPrimitives.h"
#include "platform/SharedInstance.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

constexpr std::size_t kMaxKeyBytes = 56;
constexpr std::size_t kBlock = 8;

std::uint32_t loadBigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
void storeBigEndian(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// Length of a UTF-8 text in characters as the platform's strings count them
// (UTF-16 units: a character beyond the basic plane counts two).
std::size_t characterCount(std::string_view utf8) {
  std::size_t count = 0;
  // Counts non-continuation bytes, plus a second count for each four-byte lead: "é" (C3 A9) gives
  // 1, and a four-byte character gives 2.
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++count;  // a lead byte or an ASCII byte
    if (c >= 0xF0) ++count;           // four-byte sequence: a surrogate pair
  }
  return count;
}

}  // namespace

BlowfishContext::BlowfishContext(std::string_view keyBytes) : p_(blowfish::kInitialP), s_(blowfish::kInitialS) {
  const std::size_t length = std::min(keyBytes.size(), kMaxKeyBytes);
  if (length > 0) {
    std::size_t k = 0;
    // Key bytes are cycled with wrap-around into the 18 P words: a 3-byte key abc gives words
    // built from abca, bcab, cabc and so on.
    for (auto& word : p_) {
      std::uint32_t data = 0;
      for (int i = 0; i < 4; ++i) {
        data = (data << 8) | static_cast<unsigned char>(keyBytes[k]);
        k = (k + 1) % length;
      }
      word ^= data;
    }
  }
  // The expansion chains each block encryption off the previous output, starting from zero, using
  // the tables as rewritten so far: 9 calls fill P and 512 fill the S-boxes.
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  for (std::size_t i = 0; i < p_.size(); i += 2) {
    encryptBlock(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (std::size_t i = 0; i < box.size(); i += 2) {
      encryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

inline std::uint32_t BlowfishContext::f(std::uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void BlowfishContext::encryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left;
  std::uint32_t r = right;
  // Each pass is two rounds with the halves' roles alternating, so no swap is needed; P[16] and
  // P[17] whiten at the end, and the halves come back exchanged.
  for (std::size_t i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= f(l);
    r ^= p_[i + 1];
    l ^= f(r);
  }
  l ^= p_[16];
  r ^= p_[17];
  left = r;
  right = l;
}

void BlowfishContext::decryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left;
  std::uint32_t r = right;
  // Walks the P words backwards, P[17] down to P[2] in pairs, with P[1] and P[0] as the final
  // whitening, which undoes encryptBlock.
  for (std::size_t i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= f(l);
    r ^= p_[i - 1];
    l ^= f(r);
  }
  l ^= p_[1];
  r ^= p_[0];
  left = r;
  right = l;
}

void BlowfishContext::encrypt(Mode mode, std::uint8_t* data, std::size_t size) const {
  std::uint32_t chainL = 0;
  std::uint32_t chainR = 0;
  // The loop stops before a trailing partial block: 13 bytes process one block and leave 5
  // untouched.
  for (std::size_t at = 0; at + kBlock <= size; at += kBlock) {
    std::uint8_t* block = data + at;
    std::uint32_t l = loadBigEndian(block);
    std::uint32_t r = loadBigEndian(block + 4);
    switch (mode) {
      case Mode::ecb:
        encryptBlock(l, r);
        break;
      case Mode::cbc:
        l ^= chainL;
        r ^= chainR;
        encryptBlock(l, r);
        chainL = l;
        chainR = r;
        break;
      // CFB-64 enciphers the previous cipher block (zero at first) into a keystream XORed with the
      // plaintext, so decryption uses encryptBlock too.
      case Mode::cfb64:
        encryptBlock(chainL, chainR);
        l ^= chainL;
        r ^= chainR;
        chainL = l;
        chainR = r;
        break;
    }
    storeBigEndian(block, l);
    storeBigEndian(block + 4, r);
  }
}

void BlowfishContext::decrypt(Mode mode, std::uint8_t* data, std::size_t size) const {
  std::uint32_t chainL = 0;
  std::uint32_t chainR = 0;
  for (std::size_t at = 0; at + kBlock <= size; at += kBlock) {
    std::uint8_t* block = data + at;
    std::uint32_t l = loadBigEndian(block);
    std::uint32_t r = loadBigEndian(block + 4);
    // The cipher words are saved because the block is overwritten in place and the next CBC or CFB
    // step needs them.
    const std::uint32_t cipherL = l;
    const std::uint32_t cipherR = r;
    switch (mode) {
      case Mode::ecb:
        decryptBlock(l, r);
        break;
      case Mode::cbc:
        decryptBlock(l, r);
        l ^= chainL;
        r ^= chainR;
        break;
      case Mode::cfb64:
        encryptBlock(chainL, chainR);
        l ^= chainL;
        r ^= chainR;
        break;
    }
    chainL = cipherL;
    chainR = cipherR;
    storeBigEndian(block, l);
    storeBigEndian(block + 4, r);
  }
}

BlowfishCryptor& BlowfishCryptor::sharedCryptor() {
  static platform::SharedInstance<BlowfishCryptor> instance;
  return instance.get();
}

BlowfishContext::Mode BlowfishCryptor::modeFromNumber(int mode) {
  switch (mode) {
    case 1: return BlowfishContext::Mode::cbc;
    case 2: return BlowfishContext::Mode::cfb64;
    default: return BlowfishContext::Mode::ecb;
  }
}

void BlowfishCryptor::setKey(const std::string& key) {
  if (key_ && *key_ == key) return;
  if (key.empty()) log::debug("秘钥不能为空");
  std::string extended = key;
  std::size_t characters = characterCount(extended);
  if (characters % 2 == 1) {
    extended += '0';
    ++characters;
  }
  // The schedule takes as many bytes of the UTF-8 form as the key has
  // characters (the same thing for the ASCII domain keys the callers use).
  const std::string_view keyBytes(extended.data(), std::min(characters, extended.size()));
  context_.emplace(keyBytes);
  ++keySchedules_;
  key_ = std::move(extended);
}

std::optional<std::string> BlowfishCryptor::encryptString(const std::string& text, const std::string& key, int mode) {
  // The key is set before the empty check, so even a rejected text schedules it.
  setKey(key);
  if (text.empty()) {
    log::debug("不能加密空字符");
    return std::nullopt;
  }
  // Whole UTF-8 bytes, padded with zero bytes to whole blocks, so a text with
  // non-ASCII characters is enciphered to its end.
  crypto::Bytes bytes(text.begin(), text.end());
  // Rounds up to a multiple of 8: 13 bytes grow to 16 with three zero bytes, giving 32 hex digits.
  bytes.resize((bytes.size() + kBlock - 1) / kBlock * kBlock, 0);
  context_->encrypt(modeFromNumber(mode), bytes.data(), bytes.size());
  return crypto::hexUpper(bytes);
}

std::optional<std::string> BlowfishCryptor::decryptString(const std::string& hexText, const std::string& key,
                                                          int mode) {
  setKey(key);
  if (hexText.empty()) {
    log::debug("不能解密空字符");
    return std::nullopt;
  }
  crypto::Bytes bytes = crypto::hexDecodeLenient(hexText);
  // Drops a trailing partial block: 20 decoded bytes keep 16.
  bytes.resize(bytes.size() / kBlock * kBlock);
  context_->decrypt(modeFromNumber(mode), bytes.data(), bytes.size());
  // Zero padding is stripped by cutting at the first zero byte, so a plaintext with an embedded
  // zero byte also ends there.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string(bytes.begin(), end);
}

}  // namespace quizdeck
