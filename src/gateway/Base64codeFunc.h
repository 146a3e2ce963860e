#pragma once
// Base64 text, and the cookie text format of the sign-on library: DES under
// a fixed key, then Base64. Pure; any thread.

#include <optional>
#include <string>

#include "gateway/CryptoPrimitives.h"

namespace quizdeck {

class Base64codeFunc final {
 public:
  Base64codeFunc() = delete;

  // Standard Base64 (RFC 4648, "=" padding, no line breaks).
  static std::string base64EncodedStringFrom(const crypto::Bytes& data);
  // Decodes Base64, skipping white space and "=" anywhere. Nothing for an
  // absent text (logged: a programming error of the caller), a text that is
  // not pure ASCII, a character outside the alphabet, or a final group of a
  // single symbol. An empty text gives empty bytes.
  static std::optional<crypto::Bytes> dataWithBase64EncodedString(const std::optional<std::string>& text);

  // DES, ECB, PKCS#7 in one step; the key is the key text's first 8 bytes,
  // zero-padded when shorter. Nothing when the cipher reports an error
  // (decryption of a partial block or of bad padding).
  static std::optional<crypto::Bytes> DESEncrypt(const crypto::Bytes& data, const std::string& key);
  static std::optional<crypto::Bytes> DESDecrypt(const crypto::Bytes& data, const std::string& key);

  // The cookie text: DES under "hbqe20190311", then Base64. An absent or
  // empty text gives the empty text.
  static std::string base64StringFromText(const std::optional<std::string>& text);
  // The reverse: Base64-decode, DES-decrypt, read as UTF-8. An absent or
  // empty text gives the empty text; malformed Base64, a failed decryption
  // or bytes that are not UTF-8 give nothing.
  static std::optional<std::string> textFromBase64String(const std::optional<std::string>& text);

  static constexpr const char* kCookieKey = "hbqe20190311";
};

}  // namespace quizdeck
