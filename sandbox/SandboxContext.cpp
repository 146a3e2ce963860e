/*
 * Helpers shared by the route modules: the clock, the Host and hook-token checks, token
 * generation, and JSON and HTML output.
 */
#include "SandboxContext.h"

#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>

namespace quizdeck::sandbox {

int64_t nowMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool hostIsOurs(std::string_view host, int port) {
  // A port of 0 means the server is not bound yet, so no Host passes until listenPort is set.
  if (port <= 0) return false;
  const std::string suffix = ":" + std::to_string(port);
  // Only an exact match passes: with port 8080, "localhost:8080" does, but "localhost" and
  // "LOCALHOST:8080" do not.
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool hookTokenMatches(std::string_view given, std::string_view token) {
  if (token.empty() || given.size() != token.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < token.size(); ++i) {
    // Differences are ORed into one byte, so the loop runs the full length whether the first or
    // the last byte differs.
    difference |= static_cast<unsigned char>(given[i] ^ token[i]);
  }
  return difference == 0;
}

std::string makeHookToken() {
  unsigned char bytes[16];
  std::ifstream random("/dev/urandom", std::ios::binary);
  if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
    throw std::runtime_error("cannot read /dev/urandom");
  }
  static const char* kHex = "0123456789abcdef";
  std::string token;
  for (const unsigned char b : bytes) {
    // The high nibble comes first: byte 0xa7 gives "a7", so 16 bytes give 32 lowercase hex digits.
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

std::string dumpJson(const nlohmann::json& value) {
  // An indent of -1 gives a single line with no spaces; replace swaps invalid UTF-8 for U+FFFD so
  // that dump does not throw.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void replyJson(httplib::Response& response, const nlohmann::json& value, int status) {
  response.status = status;
  response.set_content(dumpJson(value), "application/json; charset=utf-8");
}

std::string requestBaseUrl(const httplib::Request& request) {
  std::string host = request.get_header_value("Host");
  // Only a plain host[:port] is echoed into addresses we hand out.
  const bool plain = !host.empty() && host.find_first_not_of(
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]") == std::string::npos;
  if (!plain) host = request.local_addr + ":" + std::to_string(request.local_port);
  return "http://" + host;
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace quizdeck::sandbox
