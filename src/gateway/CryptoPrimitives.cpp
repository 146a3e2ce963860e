/*
 * A thin layer over Nettle for MD5, single DES in ECB mode and AES-128 in CBC mode, plus hex
 * conversion. Both ciphers share padded and unpad. Encryption copies the input with its padding
 * added and then encrypts that buffer in place. Decryption first rejects a length that is not
 * whole blocks, then decrypts, then checks and strips the padding. hex and hexDecodeLenient cover
 * the hex text in both directions.
 */
#include "gateway/CryptoPrimitives.h"

#include <algorithm>
#include <cstdlib>

#include <nettle/aes.h>
#include <nettle/cbc.h>
#include <nettle/des.h>
#include <nettle/md5.h>

namespace quizdeck::crypto {
namespace {

// Appends PKCS#7 padding to a copy of the data: 1 to blockSize bytes, each
// holding the number of bytes added.
Bytes padded(const std::uint8_t* data, std::size_t size, std::size_t blockSize) {
  // pad is always between 1 and blockSize. Example: 13 bytes with 8-byte blocks gives 8 - 5 = 3
  // bytes of 0x03, and 16 bytes gives a whole extra block of eight 0x08, so unpad can always find
  // the padding.
  const std::size_t pad = blockSize - size % blockSize;
  Bytes out;
  out.reserve(size + pad);
  out.insert(out.end(), data, data + size);
  out.insert(out.end(), pad, static_cast<std::uint8_t>(pad));
  return out;
}

// Strips PKCS#7 padding in place; false when it is not sound.
bool unpad(Bytes& bytes, std::size_t blockSize) {
  if (bytes.empty()) return false;
  const std::size_t pad = bytes.back();
  // The last byte sets the pad length; zero, a value larger than a block, or a value larger than
  // the data means the padding is not sound.
  if (pad == 0 || pad > blockSize || pad > bytes.size()) return false;
  // Every one of the last pad bytes must equal pad. For example, a block ending ... 02 03 03
  // fails, because the third-to-last byte is not 03.
  if (!std::all_of(bytes.end() - static_cast<std::ptrdiff_t>(pad), bytes.end(),
                   [pad](std::uint8_t b) { return b == pad; }))
    return false;
  bytes.resize(bytes.size() - pad);
  return true;
}

// Adaptors with the exact signature the chaining helpers call through.
void aesEncryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  // Nettle's chaining helpers pass the context as a plain pointer, so it is cast back to the AES
  // context here.
  aes128_encrypt(static_cast<const aes128_ctx*>(ctx), length, dst, src);
}
void aesDecryptBlocks(const void* ctx, std::size_t length, std::uint8_t* dst, const std::uint8_t* src) {
  aes128_decrypt(static_cast<const aes128_ctx*>(ctx), length, dst, src);
}

std::string hex(const std::uint8_t* data, std::size_t size, const char* digits) {
  // Each byte takes exactly two characters, so the output is sized once and filled by index.
  std::string out(size * 2, '0');
  for (std::size_t i = 0; i < size; ++i) {
    // The high nibble comes first: 0xA5 becomes "a5" or "A5", depending on the digit table passed
    // in.
    out[2 * i] = digits[data[i] >> 4];
    out[2 * i + 1] = digits[data[i] & 15];
  }
  return out;
}

}  // namespace

Md5Digest md5(const std::uint8_t* data, std::size_t size) {
  md5_ctx ctx;
  md5_init(&ctx);
  md5_update(&ctx, size, data);
  Md5Digest digest{};
  md5_digest(&ctx, digest.size(), digest.data());
  return digest;
}

std::string md5Hex(std::string_view text) { return hexLower(md5(text)); }

DesKey desKeyFromText(std::string_view keyText) {
  DesKey key{};
  // Only the first 8 bytes of the key text are used. The key text "ab" gives 'a', 'b' and six zero
  // bytes, while a 12-byte text loses its last 4 bytes.
  std::copy_n(keyText.begin(), std::min(keyText.size(), key.size()), key.begin());
  return key;
}

Bytes desEcbEncrypt(const DesKey& key, const std::uint8_t* data, std::size_t size) {
  des_ctx ctx;
  des_set_key(&ctx, key.data());  // false only for weak keys, which still schedule
  Bytes out = padded(data, size, DES_BLOCK_SIZE);
  // ECB encrypts each 8-byte block on its own, so the work happens in place on the padded copy.
  des_encrypt(&ctx, out.size(), out.data(), out.data());
  return out;
}

std::optional<Bytes> desEcbDecrypt(const DesKey& key, const std::uint8_t* data, std::size_t size) {
  // A length check before decrypting keeps a partial block from ever reaching the cipher.
  if (size == 0 || size % DES_BLOCK_SIZE != 0) return std::nullopt;
  des_ctx ctx;
  des_set_key(&ctx, key.data());
  Bytes out(data, data + size);
  des_decrypt(&ctx, out.size(), out.data(), out.data());
  if (!unpad(out, DES_BLOCK_SIZE)) return std::nullopt;
  return out;
}

Bytes aes128CbcEncrypt(const Aes128Key& key, const Aes128Iv& iv, const std::uint8_t* data, std::size_t size) {
  aes128_ctx ctx;
  aes128_set_encrypt_key(&ctx, key.data());
  Bytes out = padded(data, size, AES_BLOCK_SIZE);
  // Nettle's cbc_encrypt overwrites the IV buffer with the last cipher block, so a copy is used
  // and the caller's iv stays untouched.
  Aes128Iv chain = iv;
  cbc_encrypt(&ctx, aesEncryptBlocks, AES_BLOCK_SIZE, chain.data(),
              out.size(), out.data(), out.data());
  return out;
}

std::optional<Bytes> aes128CbcDecrypt(const Aes128Key& key, const Aes128Iv& iv, const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0 || size % AES_BLOCK_SIZE != 0) return std::nullopt;
  aes128_ctx ctx;
  aes128_set_decrypt_key(&ctx, key.data());
  // Unlike the DES path, the decryption writes from data into a separate output buffer of the same
  // size.
  Bytes out(size);
  Aes128Iv chain = iv;
  cbc_decrypt(&ctx, aesDecryptBlocks, AES_BLOCK_SIZE, chain.data(), size,
              out.data(), data);
  // The decrypted bytes are returned only when the padding passes unpad; otherwise the result is
  // nothing.
  if (!unpad(out, AES_BLOCK_SIZE)) return std::nullopt;
  return out;
}

std::string hexUpper(const std::uint8_t* data, std::size_t size) { return hex(data, size, "0123456789ABCDEF"); }
std::string hexLower(const std::uint8_t* data, std::size_t size) { return hex(data, size, "0123456789abcdef"); }

Bytes hexDecodeLenient(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 2);
  // The loop runs only while a full pair remains, so "abc" gives the single byte 0xAB and a
  // one-character text gives no bytes.
  for (std::size_t i = 0; i + 2 <= text.size(); i += 2) {
    // Each pair is read as strtol reads a base-16 number, so a pair keeps
    // the value of its valid leading part and a pair with none gives 0.
    const char pair[3] = {text[i], text[i + 1], '\0'};
    // strtol also accepts leading whitespace and a sign. For example, "-f" reads as -15 and
    // becomes 0xF1 after the cast, and " f" gives 0x0F.
    out.push_back(static_cast<std::uint8_t>(std::strtol(pair, nullptr, 16)));
  }
  return out;
}

}  // namespace quizdeck::crypto
