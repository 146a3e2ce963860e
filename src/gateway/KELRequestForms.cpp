/*
 * Builds the gateway's two requests from plain inputs. A clock reading becomes a whole-millisecond
 * count, and the DES token and the session-key address are made from it. A JSON payload is
 * serialised once, and that one string is both signed and sent as the body, so the signature at
 * the end of the URL matches the body.
 */
#include "gateway/KELRequestForms.h"

#include <cmath>

#include "gateway/SFCryptor.h"

namespace quizdeck::KELRequestForms {

std::uint64_t millisecondsSince1970(double seconds) {
  // NaN fails every comparison, so it lands here too; NaN, zero and readings before 1970 all give
  // 0 rather than an out-of-range conversion.
  if (!(seconds > 0)) return 0;
  // Example: 2.5009 s times 1000 is about 2500.9, floored to 2500.
  return static_cast<std::uint64_t>(std::floor(seconds * 1000.0));
}

std::string sessionKeyToken(std::uint64_t milliseconds, const std::string& appKey) {
  return SFCryptor::encryptUsingDESWithKey(std::to_string(milliseconds), appKey);
}

std::string sessionKeyUrl(const std::string& gatewayUrl, const std::string& appId, const std::string& userId,
                          const std::string& appKey, std::uint64_t milliseconds) {
  return gatewayUrl + "/" + appId + "/" + userId + "/" + sessionKeyToken(milliseconds, appKey);
}

std::string serialisePayload(const nlohmann::json& payload) {
  return payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string serviceCallSignature(const std::string& body, const std::string& sessionKey, const std::string& appKey) {
  return SFCryptor::encryptUsingMD5(body + "#" + sessionKey + "#" + appKey);
}

ServiceCall serviceCall(const ServiceCallParams& params, const nlohmann::json& payload) {
  ServiceCall call;
  call.body = serialisePayload(payload);
  // The signature is computed over call.body itself and must exist before the URL is built, since
  // it is the URL's last segment.
  call.signature = serviceCallSignature(call.body, params.sessionKey, params.appKey);
  call.url = params.gatewayUrl + "/" + params.sessionKey + "/" + params.appId + "/" + params.target + "/" +
             params.service + "/" + params.snapshot + "/" + call.signature;
  return call;
}

bool isWellFormedSessionKey(std::string_view text) {
  // The strings "." and ".." pass the character test, but as path segments they would be read as
  // the current or parent directory.
  if (text.empty() || text.size() > kMaxSessionKeyLength || text == "." || text == "..") return false;
  for (const char c : text) {
    const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    if (!unreserved) return false;
  }
  return true;
}

}  // namespace quizdeck::KELRequestForms
