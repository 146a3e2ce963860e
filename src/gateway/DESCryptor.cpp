/*
 * Chains key derivation, padded DES-ECB encryption and uppercase hex into one text-to-hex call.
 */
#include "gateway/DESCryptor.h"

#include "gateway/CryptoPrimitives.h"

namespace quizdeck {

std::string DESCryptor::DESEncryptWithKey(const std::string& text, const std::string& key) {
  // A 5-byte text gives 8 cipher bytes, which become 16 hex digits.
  return crypto::hexUpper(crypto::desEcbEncrypt(crypto::desKeyFromText(key), text));
}

}  // namespace quizdeck
