#pragma once
// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
//
// Decoding follows the gateway's rules: white space and "=" are skipped
// wherever they occur; any other character outside the alphabet, or a text
// that is not pure ASCII, makes the whole result nothing; at the end a group
// of 2 symbols gives 1 byte, of 3 symbols 2 bytes, and of 1 symbol nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizdeck::support {

using Bytes = std::vector<std::uint8_t>;

std::string base64Encode(const std::uint8_t* data, std::size_t size);
inline std::string base64Encode(const Bytes& bytes) { return base64Encode(bytes.data(), bytes.size()); }
inline std::string base64Encode(std::string_view text) {
  return base64Encode(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}
std::optional<Bytes> base64Decode(std::string_view text);
// Decodes and reads the bytes as text (no UTF-8 check).
std::optional<std::string> base64DecodeToString(std::string_view text);

}  // namespace quizdeck::support
