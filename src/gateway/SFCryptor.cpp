#include "gateway/SFCryptor.h"

#include <algorithm>
#include <cctype>

#include "gateway/BlowfishCryptor.h"
#include "gateway/CryptoPrimitives.h"
#include "gateway/DESCryptor.h"
#include "support/Text.h"

namespace quizdeck {
namespace {


}  // namespace

std::optional<std::string> SFCryptor::encryptUsingBlowfishWithKey(const std::string& text, const std::string& key,
                                                                  int mode) {
  auto hex = BlowfishCryptor::sharedCryptor().encryptString(text, key, mode);
  if (!hex) return std::nullopt;
  return support::toLower(*hex);
}

std::optional<std::string> SFCryptor::decryptUsingBlowfishWithKey(const std::string& hexText,
                                                                  const std::string& key, int mode) {
  // The deciphered text keeps its letters: lowercasing it would hand the
  // caller a different text from the one that was enciphered.
  return BlowfishCryptor::sharedCryptor().decryptString(hexText, key, mode);
}

std::string SFCryptor::encryptUsingDESWithKey(const std::string& text, const std::string& key) {
  return support::toLower(DESCryptor::DESEncryptWithKey(text, key));
}

std::string SFCryptor::encryptUsingMD5(const std::string& text) {
  // The digest covers the text as a C string: up to its first zero byte.
  const auto end = std::find(text.begin(), text.end(), '\0');
  return crypto::md5Hex(std::string_view(text.data(), static_cast<std::size_t>(end - text.begin())));
}

}  // namespace quizdeck
