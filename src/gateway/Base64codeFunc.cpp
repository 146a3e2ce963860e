/*
 * Wraps the Base64 and DES helpers into the cookie text format: text bytes, then DES under the
 * fixed cookie key, then Base64; the way back ends with a UTF-8 check before the bytes become
 * text.
 */
#include "gateway/Base64codeFunc.h"

#include "support/Base64.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool isValidUtf8(const crypto::Bytes& bytes) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    const std::uint8_t c = bytes[i];
    std::size_t extra = 0;
    std::uint32_t min = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      // Each lead byte fixes the count of continuation bytes and the least code point that length
      // may carry: C0 80 gives 0, below 0x80, and is rejected as overlong.
      extra = 1, min = 0x80, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, min = 0x800, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, min = 0x10000, cp = c & 0x07;
    } else {
      return false;
    }
    // n - i includes the lead, so a two-byte lead as the last byte leaves 1 and fails.
    if (n - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const std::uint8_t cc = bytes[i + k];
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // ED A0 80 gives 0xD800, a surrogate; leads F5 to F7 pass the mask but exceed 0x10FFFF.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace

std::string Base64codeFunc::base64EncodedStringFrom(const crypto::Bytes& data) { return support::base64Encode(data); }

std::optional<crypto::Bytes> Base64codeFunc::dataWithBase64EncodedString(const std::optional<std::string>& text) {
  if (!text) {
    log::error("dataWithBase64EncodedString: no text to decode");
    return std::nullopt;
  }
  return support::base64Decode(*text);
}

std::optional<crypto::Bytes> Base64codeFunc::DESEncrypt(const crypto::Bytes& data, const std::string& key) {
  return crypto::desEcbEncrypt(crypto::desKeyFromText(key), data.data(), data.size());
}

std::optional<crypto::Bytes> Base64codeFunc::DESDecrypt(const crypto::Bytes& data, const std::string& key) {
  return crypto::desEcbDecrypt(crypto::desKeyFromText(key), data);
}

std::string Base64codeFunc::base64StringFromText(const std::optional<std::string>& text) {
  // A failed encryption also gives the empty text, so callers cannot tell it from empty input.
  if (!text || text->empty()) return std::string();
  const auto cipher = DESEncrypt(crypto::toBytes(*text), kCookieKey);
  return cipher ? base64EncodedStringFrom(*cipher) : std::string();
}

std::optional<std::string> Base64codeFunc::textFromBase64String(const std::optional<std::string>& text) {
  // Absent text stops here, so dataWithBase64EncodedString's log is never reached from this path.
  if (!text || text->empty()) return std::string();
  const auto cipher = dataWithBase64EncodedString(text);
  if (!cipher) return std::nullopt;
  const auto plain = DESDecrypt(*cipher, kCookieKey);
  if (!plain || !isValidUtf8(*plain)) return std::nullopt;
  return std::string(plain->begin(), plain->end());
}

}  // namespace quizdeck
