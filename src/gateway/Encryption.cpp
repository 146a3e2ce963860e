/*
 * Produces lowercase hex MD5 digests of text and logs each one.
 */
#include "gateway/Encryption.h"

#include "gateway/CryptoPrimitives.h"
#include "support/Log.h"

namespace quizdeck {

std::optional<std::string> Encryption::md5String(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string digest = crypto::md5Hex(*text);
  log::debug("resultString2 === {}", digest);
  return digest;
}

std::string Encryption::md5EncryptWithString(const std::string& text, const std::string& key) {
  // The argument is always present, so md5String always returns a value and the dereference holds.
  return *md5String(text + key);
}

}  // namespace quizdeck
