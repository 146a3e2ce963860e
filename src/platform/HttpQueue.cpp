#include "platform/HttpQueue.h"

#include <algorithm>
#include <cctype>

#include "support/JsonReader.h"
#include "support/Text.h"

namespace quizdeck::platform {

namespace http_error {
std::string description(std::int64_t code) {
  // Candidates read these in error overlays: the texts of a Chinese-language
  // phone, never English.
  switch (code) {
    case kCancelled: return "已取消";
    case kBadUrl: return "网址无效。";
    case kTimedOut: return "请求超时。";
    case kUnsupportedUrl: return "不支持的网址。";
    case kCannotFindHost: return "未能找到使用指定主机名的服务器。";
    case kCannotConnectToHost: return "未能连接到服务器。";
    case kNetworkConnectionLost: return "网络连接已中断。";
    case kNotConnectedToInternet: return "似乎已断开与互联网的连接。";
    case kTooManyRedirects: return "重定向次数过多。";
    case kBadServerResponse: return "服务器返回了无效的响应。";
    case kDataLengthExceedsMaximum: return "所请求的资源超出了允许的最大大小。";
    case kSecureConnectionFailed: return "发生了 SSL 错误，无法建立与该服务器的安全连接。";
    case kCannotCreateFile: return "未能创建文件。";
    case kCannotOpenFile: return "未能打开文件。";
    case kCannotWriteToFile: return "未能写入文件。";
    case kOutOfSpace: return "未能存储文件，因为空间不足。";
    default: break;
  }
  if (code >= 300 && code <= 599) return "未能完成操作。（HTTP 状态 " + std::to_string(code) + "）";
  return "发生了未知错误。";
}
}  // namespace http_error

void HttpRequest::setCustomBody(std::string text, const std::string& mimeType) {
  body = std::move(text);
  contentType = mimeType + "; charset=utf-8";
}

std::optional<std::string> HttpResponse::header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (support::equalsIgnoringCase(key, name)) return value;
  }
  return std::nullopt;
}

namespace http {

std::string percentEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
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
    if (!out.empty()) out.push_back('&');
    out += percentEncode(key);
    out.push_back('=');
    out += percentEncode(value);
  }
  return out;
}

std::optional<nlohmann::json> decodeJsonContainer(const std::string& text) {
  nlohmann::json value = support::JsonReader::parse(text);
  if (value.is_object() || value.is_array()) return value;
  return std::nullopt;
}

}  // namespace http
}  // namespace quizdeck::platform
