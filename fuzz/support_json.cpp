// The JSON reader of outside text: any bytes give a value or a refusal, and
// every value it gives can be copied, compared and serialised (the recursive
// operations a too-deep document would overflow) without a crash.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "support/JsonReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const nlohmann::json value = quizdeck::support::JsonReader::parse(text);
  if (value.is_discarded()) return 0;
  const nlohmann::json copy = value;
  if (!(copy == value)) std::abort();
  (void)copy.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
