#pragma once
// DES text encryption in the streaming form the gateway's tokens use. Pure.

#include <string>

namespace quizdeck {

class DESCryptor final {
 public:
  DESCryptor() = delete;
  // DES, ECB, PKCS#7 over the text's UTF-8 bytes with the key made of the
  // first 8 bytes of the key text (a shorter key text is padded with zero
  // bytes); the cipher bytes as uppercase hex. n bytes give
  // (n div 8 + 1) * 8 cipher bytes. Never fails.
  static std::string DESEncryptWithKey(const std::string& text, const std::string& key);
};

}  // namespace quizdeck
