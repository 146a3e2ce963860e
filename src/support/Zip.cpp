/*
 * Reads zip archives through minizip: lists entries, reads one entry into memory under a byte cap,
 * and extracts a whole archive. Extraction first checks every name and the declared total size,
 * then inflates into a sibling staging directory under one byte budget shared by all entries.
 * After one file-system flush, ordinary files are moved into the destination and their directories
 * flushed, and marker entries are moved last, so a marker appears only after everything else is
 * durable. Failures go to the debug log and to the optional error text; the archive handle closes
 * on every return.
 */
#include "support/Zip.h"

#include <minizip/unzip.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>

#include "support/Log.h"

namespace fs = std::filesystem;

namespace quizdeck::support {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

// Logs even when the caller passes no error text.
void setError(std::string* error, std::string text) {
  log::debug("zip: {}", text);
  if (error) *error = std::move(text);
}

struct UnzCloser {
  void operator()(void* handle) const { unzClose(static_cast<unzFile>(handle)); }
};
using UnzHandle = std::unique_ptr<void, UnzCloser>;

UnzHandle openZip(const fs::path& zip, std::string* error) {
  unzFile handle = unzOpen64(zip.c_str());
  if (!handle) setError(error, "cannot open archive " + zip.string());
  return UnzHandle(handle);
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// The components of a (safe) name, "/" and "\" both separating, empty and "."
// components dropped.
std::vector<std::string> components(std::string_view name) {
  // "a\\./b//c" gives {"a","b","c"}.
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || isSeparator(name[i])) {
      std::string_view part = name.substr(start, i - start);
      if (!part.empty() && part != ".") parts.emplace_back(part);
      start = i + 1;
    }
  }
  return parts;
}

// The saved position lets extraction jump straight back to each entry after all names were
// checked, without walking the directory again.
struct RawEntry {
  ZipEntry entry;
  unz64_file_pos position{};
};

bool readCurrentInfo(unzFile handle, ZipEntry& entry) {
  unz_file_info64 info{};
  if (unzGetCurrentFileInfo64(handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  // The first call only learns the name length; the second fills a string of exactly that length.
  std::string name(info.size_filename, '\0');
  if (unzGetCurrentFileInfo64(handle, &info, name.data(), static_cast<uLong>(name.size() + 1), nullptr, 0,
                              nullptr, 0) != UNZ_OK)
    return false;
  entry.name = std::move(name);
  entry.size = info.uncompressed_size;
  entry.compressedSize = info.compressed_size;
  // The Unix file-type bits sit in the upper half of the external attributes and are trusted only
  // when the made-by host byte says Unix.
  const unsigned long unixMode = (info.external_fa >> 16) & 0170000u;
  const bool madeOnUnix = ((info.version >> 8) & 0xffu) == 3u;
  entry.isSymlink = madeOnUnix && unixMode == 0120000u;
  // A directory is recognised by a trailing separator, by the Unix mode type, or by the attribute
  // bit tested last.
  entry.isDirectory = (!entry.name.empty() && isSeparator(entry.name.back())) ||
                      (madeOnUnix && unixMode == 0040000u) || (info.external_fa & 0x10u) != 0;
  return true;
}

// Reads the central directory, stopping once more than `maxEntries` were seen.
std::optional<std::vector<RawEntry>> readDirectory(unzFile handle, std::uint64_t maxEntries, std::string* error) {
  std::vector<RawEntry> entries;
  int rc = unzGoToFirstFile(handle);
  // An archive with no entries gives an empty list, not a failure.
  if (rc == UNZ_END_OF_LIST_OF_FILE) return entries;
  while (rc == UNZ_OK) {
    // With maxEntries 2, the third entry fails here.
    if (entries.size() >= maxEntries) {
      setError(error, "archive has more than " + std::to_string(maxEntries) + " entries");
      return std::nullopt;
    }
    RawEntry raw;
    if (!readCurrentInfo(handle, raw.entry) || unzGetFilePos64(handle, &raw.position) != UNZ_OK) {
      setError(error, "damaged central directory");
      return std::nullopt;
    }
    entries.push_back(std::move(raw));
    rc = unzGoToNextFile(handle);
  }
  // Any code other than end-of-list ends the loop as damage.
  if (rc != UNZ_END_OF_LIST_OF_FILE) {
    setError(error, "damaged central directory");
    return std::nullopt;
  }
  return entries;
}

// Streams the current entry to `sink`, counting inflated bytes against
// `budget`; false on damage, a CRC mismatch, a sink failure or an exhausted
// budget.
template <class Sink>
bool inflateCurrent(unzFile handle, const std::string& name, std::uint64_t& budget, Sink&& sink,
                    std::string* error) {
  if (unzOpenCurrentFile(handle) != UNZ_OK) {
    setError(error, "cannot open entry " + name + " (encrypted or unsupported)");
    return false;
  }
  std::vector<char> buffer(kBufferSize);
  bool ok = true;
  for (;;) {
    const int n = unzReadCurrentFile(handle, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n == 0) break;
    if (n < 0) {
      setError(error, "damaged entry " + name);
      ok = false;
      break;
    }
    // Checked before subtracting so the budget never wraps: 100 bytes left and a 65536-byte chunk
    // fails here.
    if (static_cast<std::uint64_t>(n) > budget) {
      setError(error, "archive inflates beyond the size limit");
      ok = false;
      break;
    }
    budget -= static_cast<std::uint64_t>(n);
    if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
      setError(error, "cannot write entry " + name);
      ok = false;
      break;
    }
  }
  // The CRC is verified on close; its error is reported only when nothing failed earlier, so the
  // first message stays.
  const int closed = unzCloseCurrentFile(handle);
  if (ok && closed != UNZ_OK) {
    setError(error, closed == UNZ_CRCERROR ? "checksum mismatch in entry " + name : "damaged entry " + name);
    ok = false;
  }
  return ok;
}

// Makes base/parts[0]/... a chain of real directories: a symbolic link or a
// file in the way is removed first, so nothing written later can leave `base`.
bool makeRealDirectories(const fs::path& base, const std::vector<std::string>& parts, std::size_t count) {
  fs::path path = base;
  std::error_code ec;
  for (std::size_t i = 0; i < count; ++i) {
    path /= parts[i];
    // symlink_status does not follow a link, so a link to a directory elsewhere is removed, not
    // entered.
    const auto status = fs::symlink_status(path, ec);
    if (fs::is_directory(status)) continue;
    if (fs::exists(status) || fs::is_symlink(status)) fs::remove_all(path, ec);
    // An already existing directory counts as success.
    if (!fs::create_directory(path, ec) && !fs::is_directory(fs::symlink_status(path, ec))) return false;
  }
  return true;
}

// Flushes a directory's entries (a rename is durable only then).
bool syncDirectory(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Flushes every file written below `directory` to the disk: one call for
// the whole file system instead of one per page.
bool syncFileSystemOf(const fs::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // syncfs flushes the whole file system holding the directory.
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool isSafeEntryName(std::string_view name) {
  // Rejects empty names, embedded NULs, absolute paths, drive letters such as "C:x" and any ".."
  // component; "a/..b" passes, "a/../b" does not.
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (isSeparator(name.front())) return false;
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || isSeparator(name[i])) {
      if (name.substr(start, i - start) == "..") return false;
      start = i + 1;
    }
  }
  return true;
}

std::optional<std::vector<ZipEntry>> listZip(const fs::path& zip, std::string* error) {
  UnzHandle handle = openZip(zip, error);
  if (!handle) return std::nullopt;
  // UINT64_MAX places no limit on the entry count.
  auto raw = readDirectory(static_cast<unzFile>(handle.get()), UINT64_MAX, error);
  if (!raw) return std::nullopt;
  std::vector<ZipEntry> entries;
  entries.reserve(raw->size());
  for (auto& r : *raw) entries.push_back(std::move(r.entry));
  return entries;
}

std::optional<std::string> readZipEntry(const fs::path& zip, std::string_view name, std::uint64_t maxBytes,
                                        std::string* error) {
  UnzHandle handle = openZip(zip, error);
  if (!handle) return std::nullopt;
  auto* h = static_cast<unzFile>(handle.get());
  const std::string wanted(name);
  // Case-sensitive lookup (flag 1).
  if (unzLocateFile(h, wanted.c_str(), 1) != UNZ_OK) {
    setError(error, "no entry " + wanted);
    return std::nullopt;
  }
  std::string content;
  // The cap covers the inflated bytes of this one entry.
  std::uint64_t budget = maxBytes;
  const bool ok = inflateCurrent(h, wanted, budget,
                                 [&](const char* data, std::size_t size) {
                                   content.append(data, size);
                                   return true;
                                 },
                                 error);
  if (!ok) return std::nullopt;
  return content;
}

bool extractZip(const fs::path& zip, const fs::path& destination, const ZipLimits& limits, std::string* error,
                const ZipMarker& isMarker) {
  UnzHandle handle = openZip(zip, error);
  if (!handle) return false;
  auto* h = static_cast<unzFile>(handle.get());

  unz_global_info64 global{};
  if (unzGetGlobalInfo64(h, &global) != UNZ_OK) {
    setError(error, "damaged archive " + zip.string());
    return false;
  }
  // The header count rejects an oversized archive before the directory is walked.
  if (global.number_entry > limits.maxEntries) {
    setError(error, "archive has more than " + std::to_string(limits.maxEntries) + " entries");
    return false;
  }
  auto entries = readDirectory(h, limits.maxEntries, error);
  if (!entries) return false;

  // Every name is checked before anything is written.
  std::uint64_t declared = 0;
  for (const auto& raw : *entries) {
    const ZipEntry& entry = raw.entry;
    // Links are never written, so their names need no check.
    if (entry.isSymlink) continue;
    // A file needs at least one real component, so "." as a file is rejected; this also keeps
    // parts.size() - 1 below from wrapping.
    if (!isSafeEntryName(entry.name) || (!entry.isDirectory && components(entry.name).empty())) {
      setError(error, "unsafe entry name \"" + entry.name + "\"");
      return false;
    }
    // Declared sizes are summed here; the budget below counts the bytes actually inflated, so the
    // same total stops extraction either way.
    declared += entry.size;
    if (declared > limits.maxTotalBytes) {
      setError(error, "archive declares more than the size limit");
      return false;
    }
  }

  fs::path target = destination.lexically_normal();
  // "/data/pkg/" normalises with an empty file name; the parent path is "/data/pkg".
  if (target.filename().empty()) target = target.parent_path();
  std::error_code ec;
  fs::create_directories(target, ec);
  if (!fs::is_directory(target, ec)) {
    setError(error, "cannot create " + target.string());
    return false;
  }
  // "/data/pkg" stages in "/data/.pkg.extracting", beside the destination, so the later renames
  // stay inside one directory tree.
  const fs::path staging = target.parent_path() / ("." + target.filename().string() + ".extracting");
  fs::remove_all(staging, ec);
  if (!fs::create_directory(staging, ec)) {
    setError(error, "cannot create " + staging.string());
    return false;
  }
  // Runs on every return, success included, removing whatever is left in staging, such as the
  // directory skeleton.
  struct StagingCleanup {
    const fs::path& path;
    ~StagingCleanup() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanup{staging};

  std::vector<std::vector<std::string>> files;
  std::vector<std::vector<std::string>> markers;
  std::vector<std::vector<std::string>> directories;
  std::uint64_t budget = limits.maxTotalBytes;
  for (auto& raw : *entries) {
    const ZipEntry& entry = raw.entry;
    if (entry.isSymlink) {
      log::debug("zip: skipping symbolic link {}", entry.name);
      continue;
    }
    auto parts = components(entry.name);
    if (entry.isDirectory) {
      if (!parts.empty()) {
        if (!makeRealDirectories(staging, parts, parts.size())) {
          setError(error, "cannot create directory " + entry.name);
          return false;
        }
        directories.push_back(std::move(parts));
      }
      continue;
    }
    if (!makeRealDirectories(staging, parts, parts.size() - 1)) {
      setError(error, "cannot create directory for " + entry.name);
      return false;
    }
    fs::path out = staging;
    for (const auto& part : parts) out /= part;
    // A directory left at this path by an earlier entry is removed so fopen can create the file.
    if (fs::is_directory(fs::symlink_status(out, ec))) fs::remove_all(out, ec);
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (!file) {
      setError(error, "cannot write " + entry.name);
      return false;
    }
    // Jumps back to this entry's saved position before inflating it.
    if (unzGoToFilePos64(h, &raw.position) != UNZ_OK) {
      std::fclose(file);
      setError(error, "damaged archive");
      return false;
    }
    bool ok = inflateCurrent(h, entry.name, budget,
                             [&](const char* data, std::size_t size) {
                               return std::fwrite(data, 1, size, file) == size;
                             },
                             error);
    // A close failure counts only when inflation succeeded, so the first error stays.
    if (std::fclose(file) != 0 && ok) {
      setError(error, "cannot write " + entry.name);
      ok = false;
    }
    if (!ok) return false;
    (isMarker && isMarker(entry.name) ? markers : files).push_back(std::move(parts));
  }

  // Everything is in the staging directory: make it durable before any of
  // it replaces what the destination holds.
  if (!syncFileSystemOf(staging)) {
    // Nothing in the destination has changed yet, so failing here leaves it as it was.
    setError(error, "cannot flush the extracted files to the disk");
    return false;
  }
  auto pathOf = [](fs::path base, const std::vector<std::string>& parts) {
    for (const auto& part : parts) base /= part;
    return base;
  };
  // An older marker goes first: until the new one arrives the package is
  // not complete.
  if (!markers.empty()) {
    // The set removes duplicate parents, so each directory is flushed once.
    for (const auto& parts : markers) fs::remove_all(pathOf(target, parts), ec);
    std::set<fs::path> parents;
    for (const auto& parts : markers) parents.insert(pathOf(target, parts).parent_path());
    for (const auto& parent : parents) {
      if (fs::is_directory(parent, ec)) syncDirectory(parent);
    }
  }
  // Created before files move in, so empty directory entries also appear in the destination.
  for (const auto& parts : directories) {
    if (!makeRealDirectories(target, parts, parts.size())) {
      setError(error, "cannot create directory in " + target.string());
      return false;
    }
  }
  std::set<fs::path> touched;
  auto moveIn = [&](const std::vector<std::string>& parts) {
    if (!makeRealDirectories(target, parts, parts.size() - 1)) {
      setError(error, "cannot create directory in " + target.string());
      return false;
    }
    const fs::path from = pathOf(staging, parts);
    const fs::path to = pathOf(target, parts);
    // Two entries named "a.txt" both land on one staging file; the first move takes it and the
    // second finds nothing.
    if (!fs::exists(from, ec)) return true;  // a later entry of the same name already moved
    // Remove what is there first: renaming over an existing file makes ext4
    // flush the new file's data at once (its replace-via-rename safeguard),
    // which costs a disk write per page.
    fs::remove_all(to, ec);
    fs::rename(from, to, ec);
    if (ec) {
      setError(error, "cannot move " + to.string() + ": " + ec.message());
      return false;
    }
    // For target "/d/pkg" and "a/b.txt", this records "/d/pkg/a" and then "/d/pkg" and stops at
    // the target.
    for (fs::path dir = to.parent_path(); dir != target.parent_path() && !dir.empty(); dir = dir.parent_path()) {
      touched.insert(dir);
      if (dir == target) break;
    }
    return true;
  };
  auto syncTouched = [&] {
    for (const auto& dir : touched) {
      if (!syncDirectory(dir)) {
        setError(error, "cannot flush " + dir.string());
        return false;
      }
    }
    // Cleared so the marker phase flushes only the directories that markers touched.
    touched.clear();
    return true;
  };
  for (const auto& parts : files) {
    if (!moveIn(parts)) return false;
  }
  if (!syncTouched()) return false;
  // Markers move only after every ordinary file and its directories are flushed.
  for (const auto& parts : markers) {
    if (!moveIn(parts)) return false;
  }
  touched.insert(target.parent_path());  // the destination's own entry
  return syncTouched();
}

}  // namespace quizdeck::support
