#pragma once
// The persistent key/value preferences store (user defaults).
//
// Values are held in memory; set and remove change the in-memory copy at once,
// synchronize() writes the whole store to storage and reports whether that
// worked. A failed synchronize() leaves the in-memory values as they are (the
// caller decides what a failure means). Main thread only.
//
// desktop/PlistPreferences keeps an XML property list file, written atomically
// (temporary file, fsync, rename, mode 0600; dates keep whole seconds);
// headless/MemoryPreferences keeps
// a map and can be told to fail the next flushes.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quizdeck::platform {

// A point in time, seconds since 1970-01-01 00:00:00 UTC.
struct Date {
  double secondsSince1970 = 0;
  friend bool operator==(const Date&, const Date&) = default;
};

using Bytes = std::vector<std::uint8_t>;
using PreferenceValue = std::variant<std::string, bool, std::int64_t, double, Date, Bytes>;

class Preferences {
 public:
  Preferences() = default;
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;
  virtual ~Preferences() = default;

  virtual std::optional<PreferenceValue> valueForKey(const std::string& key) const = 0;
  virtual void setValue(const std::string& key, PreferenceValue value) = 0;
  virtual void removeObjectForKey(const std::string& key) = 0;
  // Writes every value to storage. Returns false when that failed.
  virtual bool synchronize() = 0;
  // Forgets every value (in memory; synchronize() to persist).
  virtual void removeAll() = 0;

  // Typed reads. A value of another type reads as absent, except that numbers
  // and booleans convert among themselves.
  std::optional<std::string> stringForKey(const std::string& key) const;
  std::optional<bool> boolForKey(const std::string& key) const;
  std::optional<std::int64_t> integerForKey(const std::string& key) const;
  std::optional<double> doubleForKey(const std::string& key) const;
  std::optional<Date> dateForKey(const std::string& key) const;
  std::optional<Bytes> dataForKey(const std::string& key) const;

  // Writes a text, or removes the key when `value` is absent.
  void setString(const std::string& key, const std::optional<std::string>& value);
};

}  // namespace quizdeck::platform
