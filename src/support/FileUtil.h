#pragma once
// Whole-file reads and crash-safe whole-file writes.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quizdeck::support {

// Writes `bytes` to a temporary file beside `path` (created with `mode`),
// fsyncs it, renames it over `path` and fsyncs the directory. A crash at any
// moment leaves either the old file or the new one, never a torn one.
// Returns false (and leaves `path` as it was) on any failure.
bool writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600);

// The whole file, or nothing when it is missing, unreadable or larger than
// `maxBytes`.
std::optional<std::string> readFile(const std::filesystem::path& path,
                                    std::size_t maxBytes = 64u * 1024 * 1024);

}  // namespace quizdeck::support
