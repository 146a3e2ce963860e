/*
 * Encodes a sign-on name byte by byte into a directory name, and decodes it back. Decoding
 * re-encodes its result and accepts the name only if that gives the same text, so each login has
 * exactly one directory name.
 */
#include "support/SafeName.h"

namespace quizdeck::support {
namespace {

bool keep(unsigned char c, bool first) {
  if (c >= 0x80) return true;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // A dot is kept anywhere but in the first byte, so "." becomes "%2E" and ".." becomes "%2E.".
  if (c == '.') return !first;
  return c == '-' || c == '_' || c == '@' || c == '+';
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string safeDirectoryName(std::string_view login) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(login.size());
  for (std::size_t i = 0; i < login.size(); ++i) {
    const auto c = static_cast<unsigned char>(login[i]);
    if (keep(c, i == 0)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::optional<std::string> loginFromDirectoryName(std::string_view name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '%') {
      out.push_back(name[i]);
      continue;
    }
    // A "%" needs two more characters after it, so "ab%4" is refused.
    if (i + 2 >= name.size()) return std::nullopt;
    const int hi = hexValue(name[i + 1]), lo = hexValue(name[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  // Rejects names safeDirectoryName would not produce: "%61" decodes to "a", which encodes as "a",
  // and "%2f" decodes to "/", which encodes as "%2F".
  if (safeDirectoryName(out) != name) return std::nullopt;
  return out;
}

}  // namespace quizdeck::support
