/*
 * Encodes bytes to Base64 and decodes it back. A 128-entry table built at compile time maps each
 * ASCII character to a symbol value, a skip mark or an invalid mark. Decoding packs 6-bit values
 * into 24-bit groups and unpacks the leftover bits at the end.
 */
#include "support/Base64.h"

#include <array>

namespace quizdeck::support {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0-63: symbol value; 64: skipped (white space and "="); 65: invalid.
constexpr std::array<std::uint8_t, 128> makeTable() {
  std::array<std::uint8_t, 128> t{};
  // Starts with every character invalid; the alphabet and the skipped characters are then written
  // over it.
  for (auto& v : t) v = 65;
  for (std::uint8_t i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = i;
  for (char c : {' ', '\t', '\n', '\r', '\f', '\v', '='}) t[static_cast<unsigned char>(c)] = 64;
  return t;
}
constexpr auto kTable = makeTable();

}  // namespace

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
  std::string out;
  // Each started 3-byte group takes 4 characters, so 4 bytes reserve 8.
  out.reserve((size + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= size; i += 3) {
    const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // The leftover bytes are padded. For "Ma", v = 0x4D6100 splits into 19, 22, 4, giving "TWE=".
  if (size - i == 1) {
    const std::uint32_t v = data[i] << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += "==";
  } else if (size - i == 2) {
    const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += '=';
  }
  return out;
}

std::optional<Bytes> base64Decode(std::string_view text) {
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  int count = 0;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Rejected before indexing, because the table covers only 0..127.
    if (c >= 128) return std::nullopt;
    const std::uint8_t v = kTable[c];
    if (v == 64) continue;
    if (v == 65) return std::nullopt;
    group = (group << 6) | v;
    if (++count == 4) {
      out.push_back(static_cast<std::uint8_t>(group >> 16));
      out.push_back(static_cast<std::uint8_t>(group >> 8));
      out.push_back(static_cast<std::uint8_t>(group));
      group = 0;
      count = 0;
    }
  }
  // The leftover bits are unpacked. Decoding "TWE" leaves group = 79236: 79236 >> 10 = 77 ('M'),
  // and 79236 >> 2 truncated to a byte gives 97 ('a').
  if (count == 1) return std::nullopt;
  if (count == 2) {
    out.push_back(static_cast<std::uint8_t>(group >> 4));
  } else if (count == 3) {
    out.push_back(static_cast<std::uint8_t>(group >> 10));
    out.push_back(static_cast<std::uint8_t>(group >> 2));
  }
  return out;
}

std::optional<std::string> base64DecodeToString(std::string_view text) {
  auto bytes = base64Decode(text);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace quizdeck::support
