/*
 * Fills reply models from decoded JSON and reads their values back as integers or text.
 * initWithDictionary() hands each key to the virtual setValue(), which stores it through the
 * subclass's slot() table or passes it to setValueForUndefinedKey() for logging; valueForKey()
 * reads through the same slot().
 */
#include "gateway/KELJsonModal.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "support/Log.h"
#include "support/Text.h"

namespace quizdeck {
namespace {


}  // namespace

void KELJsonModal::initWithDictionary(const nlohmann::json& value) {
  // An array, text, number or null is ignored and leaves every field unchanged.
  if (!value.is_object()) return;
  for (const auto& [key, item] : value.items()) setValue(key, item);
}

std::optional<nlohmann::json> KELJsonModal::valueForKey(std::string_view key) const {
  // slot() does not change the model; it is non-const only to serve setValue.
  auto* field = const_cast<KELJsonModal*>(this)->slot(key);
  if (!field) {
    log::debug("undefinedKey:{}", key);
    return std::nullopt;
  }
  return *field;
}

void KELJsonModal::setValue(const std::string& key, const nlohmann::json& value) {
  if (auto* field = slot(key)) {
    *field = value;
  } else {
    setValueForUndefinedKey(key, value);
  }
}

void KELJsonModal::setValueForUndefinedKey(const std::string& key, const nlohmann::json& value) {
  log::debug("Set value:{} for undefinedKey:{}", support::jsonText(value), key);
}

std::int64_t KELJsonModal::int64Value(const std::optional<nlohmann::json>& value) {
  if (!value) return 0;
  if (value->is_number_integer()) {
    if (value->is_number_unsigned()) {
      // An unsigned value beyond the int64 range saturates, so 18446744073709551615 gives
      // 9223372036854775807.
      const auto u = value->get<std::uint64_t>();
      return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                 ? std::numeric_limits<std::int64_t>::max()
                 : static_cast<std::int64_t>(u);
    }
    return value->get<std::int64_t>();
  }
  if (value->is_number_float()) {
    const double d = value->get<double>();
    if (std::isnan(d)) return 0;
    // This bound is 2^63; a double at or beyond it in either direction saturates, and any other
    // double is cut toward zero, so 3.9 gives 3 and -3.9 gives -3.
    if (d >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
  }
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_string()) {
    // Leading white space, an optional sign, then decimal digits; saturates.
    const auto& text = value->get_ref<const std::string&>();
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint64_t magnitude = 0;
    // A negative value may reach 2^63 so that int64's minimum can be returned; a positive one
    // stops at 2^63 - 1.
    const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
    // Reading stops at the first non-digit, so " -12ab" gives -12, and "abc" or "-" gives 0.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
      const unsigned digit = static_cast<unsigned>(text[i] - '0');
      // Checking before multiplying keeps the magnitude from wrapping; once it reaches the limit
      // it stays there.
      magnitude = (magnitude > (limit - digit) / 10) ? limit : magnitude * 10 + digit;
    }
    if (negative) return magnitude == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                               : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
  }
  return 0;
}

std::string KELJsonModal::stringValue(const std::optional<nlohmann::json>& value) {
  if (!value) return std::string();
  if (value->is_string()) return value->get<std::string>();
  // 3.5 gives "3.5" and true gives "true".
  if (value->is_number() || value->is_boolean()) return value->dump();
  return std::string();
}

}  // namespace quizdeck
