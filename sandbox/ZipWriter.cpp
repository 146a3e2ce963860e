/*
 * Builds a zip archive as a string. Each add deflates one content and appends its local header,
 * name and data to body_, remembering the entry's sizes, CRC and offset. finish copies body_ and
 * appends a central directory record for every entry and then the end record. It leaves the writer
 * unchanged, so it can be called again after more adds.
 */
#include "ZipWriter.h"

#include <zlib.h>

#include <cstdint>

namespace quizdeck::sandbox {

namespace {

// 2024-01-01 00:00:00 in MS-DOS form.
constexpr uint16_t kDosTime = 0;
// Bits 9 to 15 hold the years since 1980, bits 5 to 8 the month and bits 0 to 4 the day, as MS-DOS
// dates do.
constexpr uint16_t kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;
// General-purpose flag bit 11 marks names as UTF-8; method 8 below is deflate.
constexpr uint16_t kUtf8Names = 0x0800;
constexpr uint16_t kDeflated = 8;

// Every zip field is little-endian, so put32(out, 0x04034b50) appends 50 4b 03 04.
void put16(std::string& out, uint32_t value) {
  out.push_back(static_cast<char>(value & 0xff));
  out.push_back(static_cast<char>((value >> 8) & 0xff));
}

void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xffff);
  put16(out, value >> 16);
}

std::string rawDeflate(const std::string& input) {
  z_stream stream{};
  // Window bits of -15 give raw deflate data without the zlib header and checksum, which is what
  // zip's method 8 stores. deflateBound sizes the output so that the single Z_FINISH call
  // completes the stream.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

void ZipWriter::add(const std::string& name, const std::string& content) {
  Entry entry;
  entry.name = name;
  entry.size = content.size();
  // The CRC covers the uncompressed content. offset marks where this local header starts, and the
  // central directory points there.
  entry.crc = crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size()));
  const std::string compressed = rawDeflate(content);
  entry.compressedSize = compressed.size();
  entry.offset = body_.size();

  put32(body_, 0x04034b50);
  put16(body_, 20);
  put16(body_, kUtf8Names);
  put16(body_, kDeflated);
  put16(body_, kDosTime);
  put16(body_, kDosDate);
  put32(body_, static_cast<uint32_t>(entry.crc));
  put32(body_, static_cast<uint32_t>(entry.compressedSize));
  put32(body_, static_cast<uint32_t>(entry.size));
  put16(body_, static_cast<uint32_t>(entry.name.size()));
  put16(body_, 0);
  body_ += entry.name;
  body_ += compressed;
  entries_.push_back(std::move(entry));
}

std::string ZipWriter::finish() const {
  std::string out = body_;
  const size_t directoryOffset = out.size();
  for (const auto& entry : entries_) {
    put32(out, 0x02014b50);
    put16(out, 20);
    put16(out, 20);
    put16(out, kUtf8Names);
    put16(out, kDeflated);
    put16(out, kDosTime);
    put16(out, kDosDate);
    put32(out, static_cast<uint32_t>(entry.crc));
    put32(out, static_cast<uint32_t>(entry.compressedSize));
    put32(out, static_cast<uint32_t>(entry.size));
    put16(out, static_cast<uint32_t>(entry.name.size()));
    put16(out, 0);  // extra
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, static_cast<uint32_t>(entry.offset));
    out += entry.name;
  }
  const size_t directorySize = out.size() - directoryOffset;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(entries_.size()));
  put16(out, static_cast<uint32_t>(entries_.size()));
  put32(out, static_cast<uint32_t>(directorySize));
  put32(out, static_cast<uint32_t>(directoryOffset));
  put16(out, 0);
  return out;
}

}  // namespace quizdeck::sandbox
