#pragma once
// Safe reading and extraction of zip archives (minizip over zlib).
//
// Archives come from servers and must not be trusted: an entry name may be
// absolute, climb out with "..", use "\" as a separator, or the archive may
// inflate to far more than its size. Extraction therefore
//   1. reads the whole central directory first and refuses the archive when
//      any entry name is unsafe (see isSafeEntryName), when it has more
//      entries than allowed, or when the declared sizes already exceed the cap;
//   2. extracts into a fresh staging directory beside the destination,
//      counting the bytes actually inflated (a lying header cannot get past
//      the cap) and checking every entry's CRC;
//   3. only when everything was extracted, flushes the staged files to the
//      disk and moves them into the destination, replacing files of the same
//      name. Files the caller marks as markers (the file whose presence says
//      "this package is complete") are removed from the destination before
//      anything moves and are moved in last, after every other file and its
//      directory entry reached the disk: a power loss or a failure half-way
//      leaves no marker beside a half-replaced set of files.
// A refused or failed extraction leaves the destination as it was (apart
// from markers it removed) and removes the staging directory. Symbolic-link entries are skipped.
// Backslashes in entry names are read as directory separators.
//
// Functions here are synchronous and may be called from any thread, one
// extraction per destination at a time.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quizdeck::support {

struct ZipLimits {
  std::uint64_t maxTotalBytes = 256ull * 1024 * 1024;  // inflated bytes of all entries together
  std::uint64_t maxEntries = 20000;
};

struct ZipEntry {
  std::string name;           // as stored in the archive
  std::uint64_t size = 0;     // declared uncompressed size
  std::uint64_t compressedSize = 0;
  bool isDirectory = false;
  bool isSymlink = false;
};

// true when `name` may be written below a destination directory: not empty,
// no NUL, not absolute ("/x", "\x", "C:..."), and no ".." component with "/"
// or "\" as separators.
bool isSafeEntryName(std::string_view name);

// The entries of the archive's central directory, in archive order; nothing
// when the file is missing or not a readable zip (`error` says why).
std::optional<std::vector<ZipEntry>> listZip(const std::filesystem::path& zip, std::string* error = nullptr);

// The content of the entry named exactly `name`; nothing when it is missing,
// larger than `maxBytes` or damaged.
std::optional<std::string> readZipEntry(const std::filesystem::path& zip, std::string_view name,
                                        std::uint64_t maxBytes = 64ull * 1024 * 1024,
                                        std::string* error = nullptr);

// Whether the entry of that name (as stored) is a marker, moved in last.
using ZipMarker = std::function<bool(std::string_view entryName)>;

// Extracts `zip` into `destination` (created when missing) as described
// above. true on success; false with `error` set otherwise.
bool extractZip(const std::filesystem::path& zip, const std::filesystem::path& destination,
                const ZipLimits& limits = {}, std::string* error = nullptr, const ZipMarker& isMarker = {});

}  // namespace quizdeck::support
