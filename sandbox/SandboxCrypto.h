#pragma once
// The far side's own digests and ciphers (nettle), kept apart from the
// client's so that a mistake on either side shows up as a mismatch.

#include <optional>
#include <string>
#include <string_view>

namespace quizdeck::sandbox {

// Lowercase hex MD5 of the given bytes.
std::string md5Hex(std::string_view bytes);

// DES-ECB with PKCS#7 padding under the first 8 bytes of `key`, as lowercase
// hex. Used by tests to make session-key tokens.
std::string desEncryptHex(std::string_view plain, std::string_view key);

// The reverse of desEncryptHex. Returns nothing when the text is not hex of
// whole 8-byte blocks, the key is shorter than 8 bytes or the padding is bad.
std::optional<std::string> desDecryptHex(std::string_view hex, std::string_view key);

}  // namespace quizdeck::sandbox
