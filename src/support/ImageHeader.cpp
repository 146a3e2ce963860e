/*
 * Reads an image's kind, width and height from its first bytes. A PNG is tried first. A JPEG is
 * then walked segment by segment until a start-of-frame.
 */
#include "support/ImageHeader.h"

namespace quizdeck::support {
namespace {

// Reads count bytes most-significant first; bytes 00 00 01 02 give 258.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::optional<ImageHeader> pngHeader(std::string_view bytes) {
  // Signature, then the header chunk: length 13, "IHDR", width, height.
  if (bytes.size() < 24 || bytes.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8)) return std::nullopt;
  // The header chunk length must be exactly 13; width and height then sit at offsets 16 and 20.
  if (bigEndian(bytes, 8, 4) != 13 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  ImageHeader header{ImageHeader::Kind::png, bigEndian(bytes, 16, 4), bigEndian(bytes, 20, 4)};
  if (header.width == 0 || header.height == 0) return std::nullopt;
  return header;
}

std::optional<ImageHeader> jpegHeader(std::string_view bytes) {
  if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xff ||
      static_cast<unsigned char>(bytes[1]) != 0xd8) {
    return std::nullopt;
  }
  std::size_t at = 2;
  while (at < bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xff) return std::nullopt;
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xff) ++at;  // fill bytes
    if (at >= bytes.size()) return std::nullopt;
    const unsigned marker = static_cast<unsigned char>(bytes[at++]);
    // Markers without a segment.
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;
    // The end, or the image data, before any frame header.
    if (marker == 0xd9 || marker == 0xda || marker == 0xd8) return std::nullopt;
    if (at + 2 > bytes.size()) return std::nullopt;
    const std::uint32_t length = bigEndian(bytes, at, 2);
    // The segment length includes its own two bytes, so it is at least 2, and the whole segment
    // must fit in the input.
    if (length < 2 || at + length > bytes.size()) return std::nullopt;
    // Start of frame: every 0xC0..0xCF but DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc) {
      if (length < 7) return std::nullopt;
      // After the length come the precision (1 byte), the height (2) and the width (2). A length
      // of at least 7 keeps all of these in range.
      ImageHeader header{ImageHeader::Kind::jpeg, bigEndian(bytes, at + 5, 2), bigEndian(bytes, at + 3, 2)};
      if (header.width == 0 || header.height == 0) return std::nullopt;
      return header;
    }
    at += length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageHeader> readImageHeader(std::string_view bytes) {
  if (auto png = pngHeader(bytes)) return png;
  return jpegHeader(bytes);
}

}  // namespace quizdeck::support
