/*
 * Checks the analytics Thrift codec: an envelope round trip with and without codex, the
 * binary-protocol bytes of the first field and the end, an exception naming each missing required
 * field, and an exception for inputs whose lengths claim huge sizes or that are empty.
 * envelopeWithout writes an envelope by hand with one field left out, to feed the reader inputs
 * that AnalyticsCodec::write would not produce.
 */
#include <gtest/gtest.h>
#include <thrift/protocol/TBinaryProtocol.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TBufferTransports.h>

#include "AnalyticsTestSupport.h"

namespace quizdeck::testing {
namespace {

using apache::thrift::protocol::TBinaryProtocol;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TMemoryBuffer;

// Every required field is set; entity holds a zero byte among three, so it has to travel as a
// length-prefixed string.
ANEnvelope sampleEnvelope() {
  ANEnvelope e;
  e.version = "V1.0";
  e.address = "key";
  e.signature = std::string(64, 'a');
  e.serial_num = 7;
  e.ts_secs = 1765000000;
  e.length = 12;
  e.entity = std::string("\x00\x01\x02", 3);
  e.guid = std::string(64, 'b');
  e.checksum = std::string(32, 'c');
  return e;
}

// The envelope's fields written by hand, leaving out field `skip`.
std::string envelopeWithout(int skip) {
  // Fields go out in id order 1 to 9, each written only when its id differs from skip; skip 0
  // writes them all.
  auto buffer = std::make_shared<TMemoryBuffer>();
  TBinaryProtocol p(buffer);
  const auto e = sampleEnvelope();
  p.writeStructBegin("ANEnvelope");
  auto str = [&](int id, const std::string& v) {
    if (id == skip) return;
    p.writeFieldBegin("", apache::thrift::protocol::T_STRING, static_cast<int16_t>(id));
    p.writeString(v);
    p.writeFieldEnd();
  };
  auto i32 = [&](int id, int32_t v) {
    if (id == skip) return;
    p.writeFieldBegin("", apache::thrift::protocol::T_I32, static_cast<int16_t>(id));
    p.writeI32(v);
    p.writeFieldEnd();
  };
  str(1, e.version);
  str(2, e.address);
  str(3, e.signature);
  i32(4, e.serial_num);
  i32(5, e.ts_secs);
  i32(6, e.length);
  str(7, e.entity);
  str(8, e.guid);
  str(9, e.checksum);
  p.writeFieldStop();
  p.writeStructEnd();
  return buffer->getBufferAsString();
}

TEST(AnalyticsCodecTest, EnvelopeRoundTripsWithAndWithoutCodex) {
  auto e = sampleEnvelope();
  EXPECT_EQ(AnalyticsCodec::readEnvelope(AnalyticsCodec::write(e)), e);
  e.__set_codex(1);
  const auto back = AnalyticsCodec::readEnvelope(AnalyticsCodec::write(e));
  EXPECT_TRUE(back.__isset.codex);
  EXPECT_EQ(back.codex, 1);
}

TEST(AnalyticsCodecTest, EnvelopeBytesFollowTheBinaryProtocol) {
  const auto bytes = AnalyticsCodec::write(sampleEnvelope());
  // Field 1: type 11 (string), id 1, length 4, "V1.0".
  EXPECT_EQ(bytes.substr(0, 11), std::string("\x0b\x00\x01\x00\x00\x00\x04V1.0", 11));
  // The final byte is the field-stop marker that ends the struct.
  EXPECT_EQ(bytes.back(), '\0');
}

TEST(AnalyticsCodecTest, MissingRequiredFieldIsNamed) {
  const std::vector<std::pair<int, std::string>> cases = {
      {1, "version"}, {2, "address"}, {3, "signature"}, {4, "serial_num"}, {5, "ts_secs"},
      {6, "length"},  {7, "entity"},  {8, "guid"},      {9, "checksum"}};
  // Each case must throw, and the message must name the one field that was left out.
  for (const auto& [id, name] : cases) {
    try {
      AnalyticsCodec::readEnvelope(envelopeWithout(id));
      ADD_FAILURE() << "field " << id << " missing but read";
    } catch (const TProtocolException& e) {
      EXPECT_EQ(std::string(e.what()), "Required field '" + name + "' is not set.");
    }
  }
  // With nothing left out the same hand-written bytes read cleanly, so the failures above come
  // from the missing field alone.
  EXPECT_NO_THROW(AnalyticsCodec::readEnvelope(envelopeWithout(0)));
}

TEST(AnalyticsCodecTest, HostileLengthsFailWithoutReservingThem) {
  // resp_code, then field 2 (msg) claiming 2 GB of text.
  const std::string bytes("\x08\x00\x01\x00\x00\x00\x01\x0b\x00\x02\x7f\xff\xff\xff", 14);
  // Both lengths must fail with an exception; the empty input checks a read with no bytes at all.
  EXPECT_THROW(AnalyticsCodec::readResponse(bytes), apache::thrift::TException);
  // A map of 2^31-1 imprint entries.
  const std::string map("\x08\x00\x01\x00\x00\x00\x01\x0c\x00\x03\x0d\x00\x01\x0b\x0c\x7f\xff\xff\xff", 19);
  EXPECT_THROW(AnalyticsCodec::readResponse(map), apache::thrift::TException);
  EXPECT_THROW(AnalyticsCodec::readResponse(""), apache::thrift::TException);
}

}  // namespace
}  // namespace quizdeck::testing
