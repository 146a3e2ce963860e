/*
 * Turns error codes into display text and gives requests and responses their small helpers: a
 * Content-Type with charset, a case-insensitive header lookup, percent and form encoding, and JSON
 * decoding that keeps only objects and arrays. The encoders are pure functions on strings, and the
 * header lookup scans the response's headers in received order.
 */
#include "platform/HttpQueue.h"

#include <algorithm>
#include <cctype>

#include "support/JsonReader.h"

namespace quizdeck::platform {

namespace http_error {
std::string description(std::int64_t code) {
  switch (code) {
    case kCancelled: return "cancelled";
    case kBadUrl: return "bad URL";
    case kTimedOut: return "The request timed out.";
    case kUnsupportedUrl: return "unsupported URL";
    case kCannotFindHost: return "A server with the specified hostname could not be found.";
    case kCannotConnectToHost: return "Could not connect to the server.";
    case kNetworkConnectionLost: return "The network connection was lost.";
    case kNotConnectedToInternet: return "The Internet connection appears to be offline.";
    case kTooManyRedirects: return "too many HTTP redirects";
    case kBadServerResponse: return "The server returned a bad response.";
    case kDataLengthExceedsMaximum: return "The requested resource exceeds the maximum size allowed.";
    case kSecureConnectionFailed: return "An SSL error has occurred and a secure connection to the server cannot be made.";
    case kCannotCreateFile: return "The file could not be created.";
    case kCannotWriteToFile: return "The file could not be written.";
    case kOutOfSpace: return "The file couldn\u2019t be saved because there isn\u2019t enough space.";
    default: break;
  }
  // Any code without its own text that lies in 300..599 is taken as an HTTP status, so 404 gives
  // "(HTTP status 404)"; other codes, including kCannotOpenFile and kUnknown, get the generic
  // text.
  if (code >= 300 && code <= 599) {
    return "The operation couldn\u2019t be completed. (HTTP status " + std::to_string(code) + ")";
  }
  return "An unknown error occurred.";
}
}  // namespace http_error

void HttpRequest::setCustomBody(std::string text, const std::string& mimeType) {
  body = std::move(text);
  contentType = mimeType + "; charset=utf-8";
}

std::optional<std::string> HttpResponse::header(const std::string& name) const {
  // Both the wanted name and each key are lowered, so "content-type" finds "Content-Type"; the
  // first match in received order wins.
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
  };
  const std::string wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (lower(key) == wanted) return value;
  }
  return std::nullopt;
}

namespace http {

std::string percentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Reading bytes as unsigned char keeps values of 0x80 and above in range for isalnum and for the
  // hex table; a space, 0x20, becomes "%20" (high nibble 2, low nibble 0).
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    }
  }
  return out;
}

std::string formEncode(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string out;
  for (const auto& [key, value] : params) {
    // The separator goes only between pairs, so no pairs give an empty string and {("a b","1")}
    // gives "a%20b=1".
    if (!out.empty()) out.push_back('&');
    out += percentEncode(key);
    out.push_back('=');
    out += percentEncode(value);
  }
  return out;
}

std::optional<nlohmann::json> decodeJsonContainer(const std::string& text) {
  nlohmann::json value = support::JsonReader::parse(text);
  // Top-level scalars such as a bare number or string are refused as well.
  if (value.is_object() || value.is_array()) return value;
  return std::nullopt;
}

}  // namespace http
}  // namespace quizdeck::platform
