#pragma once
// Builds a zip archive in memory: deflated entries at the archive's root,
// a fixed time stamp, so the same files always give the same bytes.

#include <string>
#include <vector>

namespace quizdeck::sandbox {

class ZipWriter final {
 public:
  // Adds one entry (UTF-8 name, raw content). Order of calls = archive order.
  void add(const std::string& name, const std::string& content);

  // The finished archive (local entries, central directory, end record).
  std::string finish() const;

 private:
  struct Entry {
    std::string name;
    size_t compressedSize = 0;
    unsigned long crc = 0;
    size_t size = 0;
    size_t offset = 0;
  };
  std::vector<Entry> entries_;
  std::string body_;
};

}  // namespace quizdeck::sandbox
