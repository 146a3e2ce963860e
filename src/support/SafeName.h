#pragma once
// Turns a sign-on name into a directory name that stays inside its parent.
//
// The per-user directory is named after the sign-on name, which comes from
// the sign-on server and may hold "/", "\", ".." or control characters. The
// mapping percent-encodes every byte that is not a letter, digit, "-", "_",
// "@", "+", "." or a byte of a multi-byte UTF-8 character, and also a "." in
// the first place (so ".", ".." and hidden names cannot occur). "%" itself is
// encoded, so the mapping is reversible and distinct names never share a
// directory. Plain names ("zhangsan", "li.si@org") map to themselves.

#include <optional>
#include <string>
#include <string_view>

namespace quizdeck::support {

// The directory name for `login`; empty when `login` is empty.
std::string safeDirectoryName(std::string_view login);
// The login a directory name came from; nothing when it is not a mapped name.
std::optional<std::string> loginFromDirectoryName(std::string_view name);

}  // namespace quizdeck::support
