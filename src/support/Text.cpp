/*
 * ASCII-only case folding, trimming and lenient reading of leading numbers and truth values. The
 * number readers skip leading white space, take an optional sign and stop at the first byte that
 * does not fit, so they never throw and always return a value. No function consults the locale.
 */
#include "support/Text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quizdeck::support {
namespace {

char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char upperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Index of the first non-space byte; text.size() for empty or all-space text, which callers treat
// as nothing to read.
std::size_t skipSpace(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

}  // namespace

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string toLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = lowerAscii(c);
  return out;
}

std::string toUpper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperAscii(c);
  return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool meansTrue(std::string_view text) {
  std::size_t i = skipSpace(text);
  // Sign and leading zeros are skipped, so "-007" and "+1" read true, while "0", "-000" and "" run
  // to the end and read false.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == '0') ++i;
  if (i >= text.size()) return false;
  const char c = text[i];
  return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

std::int64_t leadingInteger(std::string_view text) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  std::size_t i = skipSpace(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(text[i] - '0');
    // Tested before multiplying so magnitude * 10 + digit never wraps the unsigned value; a
    // 21-digit text stops here with overflow set.
    if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
      overflow = true;
      break;
    }
    magnitude = magnitude * 10 + digit;
  }
  const auto limit = static_cast<std::uint64_t>(kMax);
  if (negative) {
    // "-9223372036854775808" has magnitude 2^63, above limit, and returns kMin, which is its exact
    // value; every smaller magnitude negates without overflow.
    if (overflow || magnitude > limit) return kMin;
    return -static_cast<std::int64_t>(magnitude);
  }
  if (overflow || magnitude > limit) return kMax;
  return static_cast<std::int64_t>(magnitude);
}

double leadingNumber(std::string_view text) {
  std::size_t i = skipSpace(text);
  // std::from_chars accepts a leading minus but not a plus, so the plus is consumed here; "1e999"
  // reports out of range and reads 0.
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value);
  (void)end;
  if (error != std::errc() || !std::isfinite(value)) return 0;
  return value;
}

std::string jsonText(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return std::string();
  // Compact dump (indent -1), with the replace handler so invalid UTF-8 in a string is substituted
  // instead of throwing.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quizdeck::support
