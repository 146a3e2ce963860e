// Lenient hex reading of outside text, and Blowfish decryption of it (the
// resource-token reverse): never crashes, never reads past the text, and
// gives one byte per whole pair.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gateway/BlowfishCryptor.h"
#include "gateway/CryptoPrimitives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto bytes = quizdeck::crypto::hexDecodeLenient(text);
  if (bytes.size() != size / 2) std::abort();
  static quizdeck::BlowfishCryptor cryptor;
  (void)cryptor.decryptString(text, "fuzz.example.org", static_cast<int>(size % 3));
  return 0;
}
