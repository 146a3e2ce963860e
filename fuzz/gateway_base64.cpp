// Base64 decoding of outside text (cookie texts, stored answers), and the
// cookie text format on top of it: never crashes, and whatever decodes
// re-encodes to a text that decodes to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "gateway/Base64codeFunc.h"
#include "support/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (const auto bytes = quizdeck::support::base64Decode(text)) {
    const auto again = quizdeck::support::base64Decode(quizdeck::support::base64Encode(*bytes));
    if (!again || *again != *bytes) std::abort();
  }
  (void)quizdeck::Base64codeFunc::textFromBase64String(text);
  return 0;
}
