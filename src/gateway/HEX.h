#pragma once
// Hex text of bytes, the way tokens and cipher texts travel. Pure.

#include <string>
#include <string_view>

#include "gateway/CryptoPrimitives.h"

namespace quizdeck {

class HEX final {
 public:
  HEX() = delete;
  // Two uppercase hex digits per byte ("%02X"), no separators; empty in,
  // empty out.
  static std::string hexStringFromData(const crypto::Bytes& data) { return crypto::hexUpper(data); }
  // Two characters at a time from the start, each pair read as a base-16
  // number ("1z" gives 0x01, "zz" gives 0); an odd last character is ignored
  // and a text shorter than two characters gives no bytes. Either case.
  static crypto::Bytes dataFromHexString(std::string_view text) { return crypto::hexDecodeLenient(text); }
};

}  // namespace quizdeck
