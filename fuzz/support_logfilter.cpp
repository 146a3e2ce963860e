// The log filter never lets a secret out. Input: one byte for the secret's
// length, the secret, then a line in which each byte 0x01 stands for the
// secret as typed and 0x02 for it percent-encoded.
//  - Named as a secret of the log call, it is gone from the line in every form.
//  - Unnamed, after a name secrets go by (password=, pwd:, ticket=, a
//    hand-off separator), the shapes alone remove it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/Log.h"

namespace {

std::string percentEncoded(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

bool hasControl(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return true;
  }
  return false;
}

void mustNotShow(const std::string& output, const std::string& secret, const char* how) {
  if (output.find(secret) != std::string::npos) {
    std::fprintf(stderr, "secret (%s) came out: [%s] in [%s]\n", how, secret.c_str(), output.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t length = 4 + data[0] % 29;
  if (size < 1 + length) return 0;
  const std::string secret(reinterpret_cast<const char*>(data + 1), length);
  const std::string_view shape(reinterpret_cast<const char*>(data + 1 + length), size - 1 - length);

  std::string line;
  for (const char c : shape) {
    if (c == '\x01') {
      line += secret;
    } else if (c == '\x02') {
      line += percentEncoded(secret);
    } else {
      line += c;
    }
  }
  const std::string named = quizdeck::log::redactSecrets(line, {secret});
  if (!hasControl(secret)) mustNotShow(named, secret, "named");
  mustNotShow(named, percentEncoded(secret), "named, percent-encoded");
  if (hasControl(named)) {
    std::fprintf(stderr, "a control character came out: [%s]\n", named.c_str());
    std::abort();
  }

  // A bare value: no separator of fields, no quote, no space.
  for (const char c : secret) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || std::string_view("&;,}\"'").find(c) != std::string_view::npos) return 0;
  }
  // (Unnamed, the secret can only be told by where it stands: the rest of
  // the line must not hold it by chance, nor make it when its controls are
  // shown escaped.)
  const std::string text(shape);
  if (text.find(secret) != std::string::npos || hasControl(text)) return 0;
  for (const char* name : {"password=", "pwd: ", "ticket=", "preLoginUserPSW\":", "x*&*user*&*", "u%2A%26%2Au%2a%26%2a"}) {
    if (std::string_view(name).find(secret) != std::string_view::npos) continue;
    const std::string unnamed = quizdeck::log::redactSecrets(text + " " + name + secret + " " + text);
    mustNotShow(unnamed, secret, name);
  }
  return 0;
}
