#pragma once
// Writes small zip archives for tests with minizip's zip API, including the
// hostile kinds a server could send: unsafe names, symbolic links, and
// entries whose headers understate their inflated size.

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quizdeck::testing {

struct TestZipEntry {
  TestZipEntry(std::string entryName, std::string entryContent = {}, bool isSymlink = false,
               bool isStored = false, std::optional<std::uint64_t> declared = std::nullopt)
      : name(std::move(entryName)),
        content(std::move(entryContent)),
        symlink(isSymlink),
        stored(isStored),
        declaredSize(declared) {}

  std::string name;
  std::string content;
  bool symlink = false;                        // content is the link target
  bool stored = false;                         // no compression
  std::optional<std::uint64_t> declaredSize;   // lie about the inflated size
};

inline std::string rawDeflate(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Returns false when minizip refused to write.
inline bool writeTestZip(const std::filesystem::path& path, const std::vector<TestZipEntry>& entries) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (!zf) return false;
  bool ok = true;
  for (const auto& e : entries) {
    zip_fileinfo info{};
    if (e.symlink) info.external_fa = (0120777ul << 16);
    const bool raw = e.declaredSize.has_value();
    const int versionMadeBy = (3 << 8) | 20;  // Unix, so the mode bits are read
    if (zipOpenNewFileInZip4_64(zf, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                (e.symlink || e.stored) ? 0 : Z_DEFLATED, Z_BEST_SPEED, raw ? 1 : 0, -MAX_WBITS,
                                8, Z_DEFAULT_STRATEGY, nullptr, 0, versionMadeBy, 0, 1) != ZIP_OK) {
      ok = false;
      break;
    }
    if (raw) {
      const std::string deflated = rawDeflate(e.content);
      zipWriteInFileInZip(zf, deflated.data(), static_cast<unsigned>(deflated.size()));
      const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(e.content.data()),
                              static_cast<uInt>(e.content.size()));
      zipCloseFileInZipRaw64(zf, *e.declaredSize, crc);
    } else {
      if (!e.content.empty())
        zipWriteInFileInZip(zf, e.content.data(), static_cast<unsigned>(e.content.size()));
      zipCloseFileInZip(zf);
    }
  }
  zipClose(zf, nullptr);
  return ok;
}

}  // namespace quizdeck::testing
