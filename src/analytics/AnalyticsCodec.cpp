/*
 * Encodes and decodes the three analytics wire structures with Thrift's binary protocol over
 * in-memory buffers. A write serializes straight into a growing buffer and returns its bytes. A
 * read first walks the top-level fields once, throwing a TProtocolException that names the first
 * missing required field, then decodes the whole structure with a second buffer and protocol from
 * the start. Both reading passes cap every string and container length at the input's byte count.
 */
#include "analytics/AnalyticsCodec.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

namespace quizdeck {
namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::protocol::TType;
using apache::thrift::transport::TMemoryBuffer;

// A required field's Thrift id, paired with the name that goes into the error text.
struct RequiredField {
  std::int16_t id;
  const char* name;
};

// The tables are checked in order, so the first absent entry is the one reported: an envelope
// lacking fields 3 and 5 throws about 'signature'.
const std::vector<RequiredField> kEnvelopeRequired = {
    {1, "version"}, {2, "address"}, {3, "signature"}, {4, "serial_num"}, {5, "ts_secs"},
    {6, "length"},  {7, "entity"},  {8, "guid"},      {9, "checksum"}};
const std::vector<RequiredField> kResponseRequired = {{1, "resp_code"}};
const std::vector<RequiredField> kImprintRequired = {{1, "property"}, {2, "version"}, {3, "checksum"}};

// The returned buffer points into the caller's bytes, so it must not outlive the string_view's
// data.
std::shared_ptr<TMemoryBuffer> bufferOver(std::string_view bytes) {
  // OBSERVE lets the buffer read the caller's bytes without copying; the
  // buffer never writes to them.
  auto* data = reinterpret_cast<std::uint8_t*>(const_cast<char*>(bytes.data()));
  return std::make_shared<TMemoryBuffer>(data, static_cast<std::uint32_t>(bytes.size()),
                                         TMemoryBuffer::OBSERVE);
}

// A protocol whose string and container lengths may not exceed the input:
// a hostile length then fails at once instead of reserving gigabytes.
std::unique_ptr<TBinaryProtocol> readerOver(const std::shared_ptr<TMemoryBuffer>& buffer,
                                            std::size_t size) {
  // A 10-byte input refuses any string or container that claims more than 10 elements.
  const auto limit = static_cast<std::int32_t>(size);
  // The arguments are the string size limit, the container size limit, non-strict reading and
  // strict writing.
  return std::make_unique<TBinaryProtocol>(buffer, limit, limit, false, true);
}

// Walks the top-level fields once and names the first required one that is
// missing, the way the vendor's own validation words it.
void checkRequired(std::string_view bytes, const std::vector<RequiredField>& required) {
  auto buffer = bufferOver(bytes);
  auto protocol = readerOver(buffer, bytes.size());
  std::string structName;
  protocol->readStructBegin(structName);
  std::vector<std::int16_t> seen;
  for (;;) {
    std::string fieldName;
    TType type;
    std::int16_t id = 0;
    // Only top-level ids are collected; skip() passes over each value by its type, so nested
    // structures are consumed whole without being recorded.
    protocol->readFieldBegin(fieldName, type, id);
    // T_STOP ends the top-level struct, which is why bytes after it are never looked at.
    if (type == apache::thrift::protocol::T_STOP) break;
    seen.push_back(id);
    protocol->skip(type);
    protocol->readFieldEnd();
  }
  for (const auto& field : required) {
    bool found = false;
    // A linear scan per required field; an id seen twice does no harm.
    for (auto id : seen) found = found || id == field.id;
    if (!found) {
      throw TProtocolException(TProtocolException::INVALID_DATA,
                               std::string("Required field '") + field.name + "' is not set.");
    }
  }
}

template <class T>
std::string writeStruct(const T& value) {
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol protocol(buffer);
  value.write(&protocol);
  return buffer->getBufferAsString();
}

template <class T>
T readStruct(std::string_view bytes, const std::vector<RequiredField>& required) {
  // The check consumes its own buffer, so the full read starts again at offset 0 over a fresh one.
  checkRequired(bytes, required);
  auto buffer = bufferOver(bytes);
  auto protocol = readerOver(buffer, bytes.size());
  T value;
  value.read(protocol.get());
  return value;
}

}  // namespace

std::string AnalyticsCodec::write(const ANEnvelope& envelope) { return writeStruct(envelope); }
std::string AnalyticsCodec::write(const ANTResponse& response) { return writeStruct(response); }
std::string AnalyticsCodec::write(const ANTImprint& imprint) { return writeStruct(imprint); }

ANEnvelope AnalyticsCodec::readEnvelope(std::string_view bytes) {
  return readStruct<ANEnvelope>(bytes, kEnvelopeRequired);
}
ANTResponse AnalyticsCodec::readResponse(std::string_view bytes) {
  return readStruct<ANTResponse>(bytes, kResponseRequired);
}
ANTImprint AnalyticsCodec::readImprint(std::string_view bytes) {
  return readStruct<ANTImprint>(bytes, kImprintRequired);
}

}  // namespace quizdeck
