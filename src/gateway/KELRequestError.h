#pragma once
// The failure value of every asynchronous call: a numeric code and a text
// meant for the user.

#include <cstdint>
#include <limits>
#include <string>

namespace quizdeck {

struct KELRequestError {
  std::int64_t messageCode = 0;
  std::string message;  // may be empty

  friend bool operator==(const KELRequestError&, const KELRequestError&) = default;
};

// Codes met across the client.
namespace requestcode {
inline constexpr std::int64_t kSuccess = 10000;
inline constexpr std::int64_t kNetwork = -123456;           // "网络连接不可用，请稍后重试"
inline constexpr std::int64_t kPaperReassigned = 10003;
inline constexpr std::int64_t kAlreadySubmitted = 10004;
inline constexpr std::int64_t kLostConnection = -1005;      // shown as "请检查手机网络"
inline constexpr std::int64_t kExtractionFailed = -1;
// Tells the screen to show the message verbatim.
inline constexpr std::int64_t kShowMessage = std::numeric_limits<std::int64_t>::max();
}  // namespace requestcode

inline constexpr const char* kNetworkErrorMessage = "网络连接不可用，请稍后重试";

}  // namespace quizdeck
