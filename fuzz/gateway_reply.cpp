// Parsing of a gateway reply from the response text: never crashes or
// throws, and a reply is a success only with message_code 10000.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "gateway/KELData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto reply = quizdeck::KELData::fromResponseText(text);
  const auto outcome = reply.outcome();
  if (std::holds_alternative<quizdeck::KELDataBody>(outcome)) {
    if (!reply.header || reply.header->messageCode() != 10000) std::abort();
  } else if (std::get<quizdeck::KELRequestError>(outcome).messageCode == 10000) {
    std::abort();
  }
  if (reply.header && reply.header->destination) (void)reply.header->destination->valueForKey("service");
  return 0;
}
