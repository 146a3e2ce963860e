#pragma once
// MD5 digests as the client signs with them: the submission digest and the
// hex digest of a text. Pure; callable from any thread (the log is
// thread-safe).

#include <optional>
#include <string>

namespace quizdeck {

class Encryption final {
 public:
  Encryption() = delete;

  // MD5 of the text's UTF-8 bytes (all of them) as 32 lowercase hex digits;
  // logs "resultString2 === <digest>". An absent text gives nothing.
  static std::optional<std::string> md5String(const std::optional<std::string>& text);
  // md5String of the text immediately followed by the key (no separator).
  // The submission digest uses the application key "tkpa5820".
  static std::string md5EncryptWithString(const std::string& text, const std::string& key);
};

}  // namespace quizdeck
