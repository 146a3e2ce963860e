/*
 * Checks how gateway requests are built and how gateway replies are read. A service call's body is
 * the compact JSON of the payload. Its signature is an MD5 hex digest over body, session key and
 * app key joined by '#', and the call's URL is made of fixed segments. Session-key tokens are hex
 * DES-ECB encryptions of millisecond digits. Reply text becomes a KELData whose outcome() holds
 * either a KELRequestError or a KELDataBody, and each malformed, deeply nested or partial text
 * shown here ends in one of those two rather than an exception.
 */
#include <gtest/gtest.h>

#include <string>

#include "gateway/CryptoPrimitives.h"
#include "gateway/KELData.h"
#include "gateway/KELRequestForms.h"
#include "support/Log.h"

namespace quizdeck {
namespace {

namespace forms = KELRequestForms;

// The expected digest is recomputed from the body string itself, so any change in spacing or
// element order during serialisation changes the signature. The URL is gateway, session key, app
// id, target, service, the literal 'snapshot', then that digest.
TEST(RequestFormsTest, SignatureCoversTheBodyAsSent) {
  const nlohmann::json payload = {"u1", "d1"};
  forms::ServiceCallParams params;
  params.gatewayUrl = "http://gw.example/external-gateway";
  params.sessionKey = "S";
  params.appId = "40007";
  params.appKey = "K";
  params.target = "40016";
  params.service = "qzdeck.appservice.myexam.getmyexamlistnew";
  const auto call = forms::serviceCall(params, payload);
  EXPECT_EQ(call.body, R"(["u1","d1"])");
  EXPECT_EQ(call.signature, crypto::md5Hex(R"(["u1","d1"]#S#K)"));
  EXPECT_EQ(call.url, "http://gw.example/external-gateway/S/40007/40016/"
                      "qzdeck.appservice.myexam.getmyexamlistnew/snapshot/" +
                          call.signature);
  EXPECT_EQ(call.contentType, "application/json; charset=utf-8");
}

// Non-ASCII text stays as raw UTF-8 and '/' is not escaped. The invalid input shows that
// serialisation does not throw: each bad byte becomes the same three-byte sequence, so two bad
// bytes give six.
TEST(RequestFormsTest, BodyIsCompactUtf8AndAlwaysSerialisable) {
  const nlohmann::json payload = {"王小明", 3, nlohmann::json::object({{"k", "a/b"}}), ""};
  EXPECT_EQ(forms::serialisePayload(payload), "[\"王小明\",3,{\"k\":\"a/b\"},\"\"]");
  // A text that is not UTF-8 still gives a body (and a signature over it).
  const nlohmann::json broken = {std::string("\xff\xfe")};
  std::string body;
  EXPECT_NO_THROW(body = forms::serialisePayload(broken));
  EXPECT_EQ(body, "[\"\xef\xbf\xbd\xef\xbf\xbd\"]");
}

// The key text becomes a DES key and the 13 ASCII digits are encrypted in ECB mode. Thirteen bytes
// fill two 8-byte blocks, so the result is 16 bytes, or 32 lowercase hex characters, and
// decrypting gives the digits back.
TEST(RequestFormsTest, SessionKeyTokenIsDesOfTheMillisecondDigits) {
  const std::uint64_t ms = 1700000000123;  // 13 digits
  const std::string token = forms::sessionKeyToken(ms, "tkpa5820");
  ASSERT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  const auto plain = crypto::desEcbDecrypt(crypto::desKeyFromText("tkpa5820"), crypto::hexDecodeLenient(token));
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::string(plain->begin(), plain->end()), "1700000000123");
  // Within one millisecond the clock readings give the same token.
  EXPECT_EQ(forms::millisecondsSince1970(1700000000.1231), ms);
  EXPECT_EQ(forms::millisecondsSince1970(1700000000.1239), ms);
  EXPECT_EQ(forms::sessionKeyToken(forms::millisecondsSince1970(1700000000.1235), "tkpa5820"), token);
  // One millisecond later encrypts different digits, so the token changes.
  EXPECT_NE(forms::sessionKeyToken(ms + 1, "tkpa5820"), token);
  // The session-key URL is gateway, app id, user id and then the token, with no service or
  // signature segment.
  EXPECT_EQ(forms::sessionKeyUrl("http://gw/external-gateway", "40007", "u1", "tkpa5820", ms),
            "http://gw/external-gateway/40007/u1/" + token);
}

// Parses a reply and returns its error. When the outcome is a body, the EXPECT records a failure
// naming the text, and a default error is returned so the calling loop keeps checking the other
// cases.
KELRequestError failureOf(std::string_view text) {
  const auto outcome = KELData::fromResponseText(text).outcome();
  EXPECT_TRUE(std::holds_alternative<KELRequestError>(outcome)) << text;
  return std::holds_alternative<KELRequestError>(outcome) ? std::get<KELRequestError>(outcome) : KELRequestError{};
}

// Every failing reply still yields a code and a message. A missing, non-numeric or null code reads
// as 0, and a missing or null description reads as empty. Text that is not an object, not JSON, or
// empty gives 0 and empty. The last case shows that the code keeps the full signed 64-bit range.
TEST(ReplyTest, FailuresCarryCodeAndDescription) {
  const struct {
    const char* reply;
    std::int64_t code;
    const char* message;
  } cases[] = {
      {R"({"header":{"message_code":10001,"description":"签名错误"},"body":{"payload":null}})", 10001, "签名错误"},
      {R"({"header":{"description":"无返回码"}})", 0, "无返回码"},
      {R"({"header":{"message_code":"abc"}})", 0, ""},
      {R"({"header":{"message_code":null,"description":null}})", 0, ""},
      {R"({"body":{"payload":[1]}})", 0, ""},
      {R"({"header":"oops"})", 0, ""},
      {R"("just a string")", 0, ""},
      {"42", 0, ""},
      {"<html>502 Bad Gateway</html>", 0, ""},
      {"", 0, ""},
      {"[1,2,3]", 0, ""},
      {R"({"header":{"message_code":-9223372036854775808}})", INT64_MIN, ""},
  };
  for (const auto& c : cases) {
    const auto error = failureOf(c.reply);
    EXPECT_EQ(error.messageCode, c.code) << c.reply;
    EXPECT_EQ(error.message, c.message) << c.reply;
  }
}

// Two hundred thousand levels of brackets (400000 characters), at top level or inside
// header.destination, must end as a failure with code 0 rather than ending the process.
TEST(ReplyTest, HostileNestingIsAFailureNotACrash) {
  const std::size_t depth = 200000;
  const std::string nested = std::string(depth, '[') + std::string(depth, ']');
  EXPECT_EQ(failureOf(nested).messageCode, 0);
  EXPECT_EQ(failureOf(R"({"header":{"destination":)" + nested + "}}").messageCode, 0);
}

// A complete reply with code 10000 gives the payload object and also fills the header, its
// destination and messageId.
TEST(ReplyTest, SuccessGivesTheBodyEvenWhenNullOrAbsent) {
  const auto full = KELData::fromResponseText(
      R"({"header":{"messageId":"m1","op_code":2,"timestamp":1700000000000,
          "destination":{"source":40007,"target":40016,"service":"qzdeck.x","version":"1.0","mode":0,"sync":1},
          "message_code":10000,"description":""},"body":{"payload":{"data":[1,2]}}})");
  const auto outcome = full.outcome();
  ASSERT_TRUE(std::holds_alternative<KELDataBody>(outcome));
  EXPECT_EQ(std::get<KELDataBody>(outcome).payload, (nlohmann::json{{"data", {1, 2}}}));
  ASSERT_TRUE(full.header && full.header->destination);
  EXPECT_EQ(full.header->destination->service, "qzdeck.x");
  EXPECT_EQ(full.header->messageId, "m1");

  // Code 10000, whether an integer, a numeric string or a fractional number, counts as success. A
  // null, missing or empty body gives a body whose payload tests false, so callers must check it
  // before use.
  for (const char* reply : {R"({"header":{"message_code":10000},"body":null})", R"({"header":{"message_code":10000}})",
                            R"({"header":{"message_code":"10000"},"body":{}})",
                            R"({"header":{"message_code":10000.5}})"}) {  // read as an integer
    const auto result = KELData::fromResponseText(reply).outcome();
    ASSERT_TRUE(std::holds_alternative<KELDataBody>(result)) << reply;
    EXPECT_FALSE(std::get<KELDataBody>(result).payload) << reply;
  }
}

// Built from already parsed JSON. Unknown keys inside header and body are logged in the 'Set
// value:… for undefinedKey:…' form, while unknown top-level keys are not logged. description()
// renders the stored value as text, so the number 7 reads as "7".
TEST(ReplyTest, ValuesStayAsDecodedAndUnknownKeysAreLoggedPerLevel) {
  log::LogCapture capture;
  const KELData data(nlohmann::json::parse(
      R"({"header":{"message_code":10000,"description":7,"extra":"x"},"body":{"payload":"p","more":1},"trace":"t"})"));
  ASSERT_TRUE(data.header);
  EXPECT_EQ(data.header->header_description, nlohmann::json(7));  // a number stays a number
  EXPECT_EQ(data.header->description(), "7");
  EXPECT_TRUE(capture.contains("Set value:x for undefinedKey:extra"));
  EXPECT_TRUE(capture.contains("Set value:1 for undefinedKey:more"));
  EXPECT_FALSE(capture.contains("trace"));  // top-level extras are dropped silently
  // Reading a field that does not exist logs and gives nothing.
  EXPECT_EQ(data.header->valueForKey("nonesuch"), std::nullopt);
  EXPECT_TRUE(capture.contains("undefinedKey:nonesuch"));
  EXPECT_EQ(data.header->valueForKey("message_code"), nlohmann::json(10000));
  EXPECT_EQ(data.dictionary(), std::nullopt);
  // JSON null arrives as null, not as an absent field.
  const KELDataBody nullPayload(nlohmann::json::parse(R"({"payload":null})"));
  EXPECT_EQ(nullPayload.payload, nlohmann::json(nullptr));
}

}  // namespace
}  // namespace quizdeck
