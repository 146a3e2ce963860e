#pragma once
// The text forms of the ciphers that sign and protect gateway requests:
// resource tokens (Blowfish), the session-key token (DES) and request
// signatures (MD5). All lowercase hex. Main thread (Blowfish goes through
// the shared cryptor); the DES and MD5 forms are pure.

#include <optional>
#include <string>

namespace quizdeck {

class SFCryptor final {
 public:
  SFCryptor() = delete;

  // BlowfishCryptor::sharedCryptor().encryptString(text, key, mode) in
  // lowercase; nothing for an empty text.
  static std::optional<std::string> encryptUsingBlowfishWithKey(const std::string& text, const std::string& key,
                                                                int mode);
  // BlowfishCryptor::sharedCryptor().decryptString(hexText, key, mode), the
  // deciphered text as it is; nothing for an empty text.
  static std::optional<std::string> decryptUsingBlowfishWithKey(const std::string& hexText, const std::string& key,
                                                                int mode);
  // DESCryptor::DESEncryptWithKey in lowercase: the session-key token under
  // the application key.
  static std::string encryptUsingDESWithKey(const std::string& text, const std::string& key);
  // MD5 of the text's UTF-8 bytes up to the first zero byte, 32 lowercase
  // hex digits: the signature of a service call.
  static std::string encryptUsingMD5(const std::string& text);
};

}  // namespace quizdeck
