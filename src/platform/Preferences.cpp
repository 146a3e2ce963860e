/*
 * Builds the typed readers on the one virtual valueForKey(). Each reader returns the alternative
 * the variant holds, converting only among bool, int64 and double. A string, Date or Bytes stored
 * under a key read as another type comes back absent.
 */
#include "platform/Preferences.h"

#include <cmath>

namespace quizdeck::platform {

std::optional<std::string> Preferences::stringForKey(const std::string& key) const {
  auto v = valueForKey(key);
  if (!v) return std::nullopt;
  if (auto* s = std::get_if<std::string>(&*v)) return *s;
  return std::nullopt;
}

std::optional<bool> Preferences::boolForKey(const std::string& key) const {
  auto v = valueForKey(key);
  if (!v) return std::nullopt;
  if (auto* b = std::get_if<bool>(&*v)) return *b;
  // Any nonzero number reads as true, e.g. 2 or 0.5; only 0 reads as false.
  if (auto* i = std::get_if<std::int64_t>(&*v)) return *i != 0;
  if (auto* d = std::get_if<double>(&*v)) return *d != 0;
  return std::nullopt;
}

std::optional<std::int64_t> Preferences::integerForKey(const std::string& key) const {
  auto v = valueForKey(key);
  if (!v) return std::nullopt;
  if (auto* i = std::get_if<std::int64_t>(&*v)) return *i;
  // Truncates toward zero: 2.9 reads as 2 and -2.9 as -2.
  if (auto* d = std::get_if<double>(&*v)) return static_cast<std::int64_t>(std::trunc(*d));
  if (auto* b = std::get_if<bool>(&*v)) return *b ? 1 : 0;
  return std::nullopt;
}

std::optional<double> Preferences::doubleForKey(const std::string& key) const {
  auto v = valueForKey(key);
  if (!v) return std::nullopt;
  if (auto* d = std::get_if<double>(&*v)) return *d;
  // An integer widens to double, and a bool reads as 1.0 or 0.0.
  if (auto* i = std::get_if<std::int64_t>(&*v)) return static_cast<double>(*i);
  if (auto* b = std::get_if<bool>(&*v)) return *b ? 1.0 : 0.0;
  return std::nullopt;
}

std::optional<Date> Preferences::dateForKey(const std::string& key) const {
  auto v = valueForKey(key);
  if (!v) return std::nullopt;
  if (auto* d = std::get_if<Date>(&*v)) return *d;
  return std::nullopt;
}

std::optional<Bytes> Preferences::dataForKey(const std::string& key) const {
  auto v = valueForKey(key);
  if (!v) return std::nullopt;
  if (auto* b = std::get_if<Bytes>(&*v)) return *b;
  return std::nullopt;
}

// An absent value removes the key rather than storing an empty string, so a later stringForKey()
// reads nothing.
void Preferences::setString(const std::string& key, const std::optional<std::string>& value) {
  if (value)
    setValue(key, *value);
  else
    removeObjectForKey(key);
}

}  // namespace quizdeck::platform
