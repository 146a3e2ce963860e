#pragma once
// The two gateway exchanges as the engine sends them: the session-key
// request and the signed service call. Pure functions of their inputs (the
// engine holds the configuration and reads the clock); any thread.
//
// No segment is percent-encoded: the gateway splits the path on "/" and
// tells the two exchanges apart by the number of segments.

#include <cstdint>
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quizdeck::KELRequestForms {

// Whole milliseconds since 1970 of a clock reading in seconds (fractions cut
// off; never negative).
std::uint64_t millisecondsSince1970(double seconds);

// The session-key token: the time written as unsigned decimal digits,
// DES-encrypted under the application key (first 8 bytes), lowercase hex. A
// 13-digit time gives 32 hex digits; the same millisecond gives the same
// token.
std::string sessionKeyToken(std::uint64_t milliseconds, const std::string& appKey);

// GET <gateway>/<appId>/<userId>/<token>; the reply body, as it is, is the
// new session key.
std::string sessionKeyUrl(const std::string& gatewayUrl, const std::string& appId, const std::string& userId,
                          const std::string& appKey, std::uint64_t milliseconds);

// Whether `text` can be a gateway session key: 1 to 128 characters, each a
// letter, a digit or one of "-._~", and not "." or "..". The key is pasted
// into the service-call path unencoded, so anything else (a captive portal's
// HTML page, a slash, white space) is refused rather than stored.
inline constexpr std::size_t kMaxSessionKeyLength = 128;
bool isWellFormedSessionKey(std::string_view text);

// The payload as sent: compact JSON, UTF-8. The one serialisation both the
// signature and the body are made from (the gateway checks the signature
// over the bytes it receives). Invalid UTF-8 inside a text is replaced by
// U+FFFD rather than failing.
std::string serialisePayload(const nlohmann::json& payload);

// MD5 of "<body>#<sessionKey>#<appKey>", 32 lowercase hex digits.
std::string serviceCallSignature(const std::string& body, const std::string& sessionKey, const std::string& appKey);

inline constexpr const char* kContentType = "application/json; charset=utf-8";

struct ServiceCall {
  std::string url;        // POST here
  std::string body;       // exactly the signed bytes
  std::string signature;  // the last path segment
  std::string contentType = kContentType;
};

struct ServiceCallParams {
  std::string gatewayUrl;
  std::string sessionKey;
  std::string appId;
  std::string appKey;
  std::string target;   // "40016" for the exam services, "6" for sign-on
  std::string service;  // e.g. "qzdeck.appservice.myexam.getmyexamlistnew"
  std::string snapshot = "snapshot";
};

// POST <gateway>/<sessionKey>/<appId>/<target>/<service>/<snapshot>/<signature>
// with the payload serialised once as body.
ServiceCall serviceCall(const ServiceCallParams& params, const nlohmann::json& payload);

}  // namespace quizdeck::KELRequestForms
