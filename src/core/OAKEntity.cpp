/*
 * Implements filling and reading a record by key, and the JSON conversions behind the property
 * table. Filling hands each dictionary pair to the virtual setValue(), which finds the key in the
 * record's table and runs that entry's setter. The setters call the typed conversions here, which
 * log a null or wrong kind under "<class>.<key>" and return nothing. Reading runs an entry's
 * getter, and jsonOf() turns an absent value into null.
 */
#include "core/OAKEntity.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "support/Log.h"
#include "support/Text.h"

namespace quizdeck {
namespace {

using json = nlohmann::json;

constexpr std::int64_t kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kInt64Min = std::numeric_limits<std::int64_t>::min();

// Truncates toward zero but clamps out-of-range values instead of casting them, which would be
// undefined: 1e20 gives the int64 maximum, -2.7 gives -2, NaN gives 0.
std::int64_t saturate(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; anything at or above it saturates.
  if (value >= 9223372036854775808.0) return kInt64Max;
  if (value <= -9223372036854775808.0) return kInt64Min;
  return static_cast<std::int64_t>(std::trunc(value));
}

}  // namespace

void OAKEntity::initWithDictionary(const json& dictionary) {
  if (!dictionary.is_object()) {
    log::debug("object init failed, not dictionary");
    return;
  }
  // nlohmann::json keeps object keys sorted, so setValue() sees keys in sorted order, not in the
  // order of the source text.
  for (const auto& [key, value] : dictionary.items()) setValue(value, key);
}

void OAKEntity::setValue(const json& value, const std::string& key) {
  // Linear, case-sensitive search of the class's table; the first entry with that exact name wins.
  for (const auto& property : properties()) {
    if (property.name == key) {
      property.set(*this, value);
      return;
    }
  }
  log::debug("key({}.{}) is not found", className(), key);
}

std::optional<json> OAKEntity::valueForKey(const std::string& key) const {
  for (const auto& property : properties()) {
    if (property.name == key) return property.get(*this);
  }
  // Nothing here means no such field, as opposed to a json null, which is an absent value of a
  // known field.
  return std::nullopt;
}

std::string OAKEntity::numberText(double value) {
  // Whole values below 1e15 in magnitude print as integers (100.0 gives "100", -3.0 gives "-3");
  // fractions, larger values and non-finite values go to to_chars.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15)
    return std::to_string(static_cast<std::int64_t>(value));
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

std::optional<std::string> OAKEntity::textFrom(const json& value, std::string_view key) const {
  switch (value.type()) {
    case json::value_t::string: return value.get<std::string>();
    case json::value_t::number_integer: return std::to_string(value.get<std::int64_t>());
    case json::value_t::number_unsigned: return std::to_string(value.get<std::uint64_t>());
    // A whole float such as 6.0 gives "6" through numberText().
    case json::value_t::number_float: return numberText(value.get<double>());
    case json::value_t::boolean: return value.get<bool>() ? "1" : "0";
    case json::value_t::array:
    case json::value_t::object:
      // Kept as its JSON text rather than lost; replace, never throw, on
      // invalid UTF-8 in a value built by code.
      return value.dump(-1, ' ', false, json::error_handler_t::replace);
    // Null lands here; a text field then becomes absent, because its setter assigns this result
    // unconditionally.
    default: log::debug("key({}.{}) is null", className(), key); return std::nullopt;
  }
}

std::optional<std::int64_t> OAKEntity::int64From(const json& value, std::string_view key) const {
  switch (value.type()) {
    case json::value_t::number_integer: return value.get<std::int64_t>();
    case json::value_t::number_unsigned: {
      const auto u = value.get<std::uint64_t>();
      // Clamps rather than wraps, e.g. 2^64-1 gives 2^63-1.
      return u > static_cast<std::uint64_t>(kInt64Max) ? kInt64Max : static_cast<std::int64_t>(u);
    }
    case json::value_t::number_float: return saturate(value.get<double>());
    case json::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case json::value_t::string: return support::leadingInteger(value.get_ref<const std::string&>());
    case json::value_t::array:
    case json::value_t::object: log::debug("key({}.{}) is not a number", className(), key); return std::nullopt;
    default: log::debug("key({}.{}) is null", className(), key); return std::nullopt;
  }
}

std::optional<std::uint64_t> OAKEntity::uint64From(const json& value, std::string_view key) const {
  // A status code is read as a signed integer and kept unsigned, so a negative
  // code stays distinct from every known one.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  auto signedValue = int64From(value, key);
  if (!signedValue) return std::nullopt;
  // A negative result wraps: -1 becomes 2^64-1.
  return static_cast<std::uint64_t>(*signedValue);
}

std::optional<bool> OAKEntity::boolFrom(const json& value, std::string_view key) const {
  switch (value.type()) {
    case json::value_t::boolean: return value.get<bool>();
    case json::value_t::number_integer: return value.get<std::int64_t>() != 0;
    case json::value_t::number_unsigned: return value.get<std::uint64_t>() != 0;
    // Any non-zero float is true, so 0.5 gives true and -0.0 gives false.
    case json::value_t::number_float: return value.get<double>() != 0;
    case json::value_t::string: return support::meansTrue(value.get_ref<const std::string&>());
    case json::value_t::array:
    case json::value_t::object: log::debug("key({}.{}) is not a number", className(), key); return std::nullopt;
    default: log::debug("key({}.{}) is null", className(), key); return std::nullopt;
  }
}

std::optional<double> OAKEntity::numberFrom(const json& value, std::string_view key) const {
  switch (value.type()) {
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float: return value.get<double>();
    case json::value_t::boolean: return value.get<bool>() ? 1.0 : 0.0;
    case json::value_t::string: return support::leadingNumber(value.get_ref<const std::string&>());
    case json::value_t::array:
    case json::value_t::object: log::debug("key({}.{}) is not a number", className(), key); return std::nullopt;
    default: log::debug("key({}.{}) is null", className(), key); return std::nullopt;
  }
}

std::optional<platform::Date> OAKEntity::dateFrom(const json& value, std::string_view key) const {
  // Milliseconds since 1970; the sub-second part is dropped, truncating
  // toward zero (integer division), so -1999 ms gives -1 s.
  auto milliseconds = int64From(value, key);
  if (!milliseconds) return std::nullopt;
  // Division happens on the integer before converting, so large counts lose no precision: 2500 ms
  // gives 2 s, and a boolean true (1 ms) gives 0 s.
  return platform::Date{static_cast<double>(*milliseconds / 1000)};
}

json OAKEntity::jsonOf(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

json OAKEntity::jsonOf(const std::optional<platform::Date>& date) {
  // Written as seconds since 1970 (a double), while the setters read milliseconds.
  return date ? json(date->secondsSince1970) : json(nullptr);
}

json OAKEntity::jsonOf(const std::optional<double>& number) { return number ? json(*number) : json(nullptr); }

}  // namespace quizdeck
