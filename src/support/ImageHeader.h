#pragma once
// What kind of picture a server's bytes are, and how large, read from the
// first bytes alone: before a picture from outside is decoded, its kind is
// known from its content (not from its name or a header the server sent)
// and its pixel size can be refused. PNG and JPEG only. Thread-safe.

#include <cstdint>
#include <optional>
#include <string_view>

namespace quizdeck::support {

struct ImageHeader {
  enum class Kind { png, jpeg };
  Kind kind;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The kind and size of the PNG or JPEG picture `bytes` begins with; none
// when it is neither, or its header is cut short or damaged. For a JPEG the
// size is that of its first frame header.
std::optional<ImageHeader> readImageHeader(std::string_view bytes);

}  // namespace quizdeck::support
