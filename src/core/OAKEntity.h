#pragma once
// OAKEntity: the base of the plain records (exam, question, result, user)
// that are filled from JSON dictionaries by key.
//
// Each record registers its fields once in a property table: per JSON key,
// how to assign a JSON value to the field and how to read it back. Filling
// assigns every key of a dictionary through the record's setValue(), which a
// record overrides to handle its own special keys before the table is asked.
//
// Conversions when a value is assigned to a field:
// - text field: a text is taken as it is; a number becomes its decimal text
//   (6 → "6", 2.5 → "2.5"), a boolean "1" or "0", an array or object its
//   compact JSON text; null makes the field absent.
// - integer field: a number is truncated toward zero (saturating at the
//   limits), a boolean gives 1 or 0, a text is read by its leading decimal
//   integer ("6" and " 6x" give 6, "abc" gives 0).
// - boolean field: a number is true when non-zero, a text when it starts
//   (after white space, a sign and zeros) with Y, y, T, t or 1-9.
// - date field: the value is a count of milliseconds since 1970 (number or
//   text); the seconds are that count divided by 1000, truncated toward zero.
// - number field: a number as it is, a text by its leading decimal number.
// - null for an integer, boolean, date or number field leaves the field as
//   it was (its default on a fresh record); every null is logged.
//
// Records are plain values, copyable, used on the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Preferences.h"

namespace quizdeck {

class OAKEntity {
 public:
  virtual ~OAKEntity() = default;

  // The record's class name as used in log lines ("QZExam").
  virtual const char* className() const = 0;

  // Assigns every key of `dictionary` through setValue(). A value that is not
  // an object logs "object init failed, not dictionary" and changes nothing
  // (a fresh record stays empty).
  void initWithDictionary(const nlohmann::json& dictionary);

  // Assigns one key. The base assigns the field of exactly that name, with the
  // conversions above; a key without a field is logged as
  // "key(<class>.<key>) is not found" and ignored. Records override this to
  // handle their own keys first and pass the rest on.
  virtual void setValue(const nlohmann::json& value, const std::string& key);

  // The field of that name as JSON: texts as strings, integers and booleans
  // as themselves, dates as seconds since 1970, an absent value as null.
  // Nothing when the record has no such field.
  std::optional<nlohmann::json> valueForKey(const std::string& key) const;

  // "%@"-style text of a number: integral values without a fraction
  // (100 → "100"), others in the shortest form that reads back the same
  // (2.5 → "2.5").
  static std::string numberText(double value);

 protected:
  OAKEntity() = default;
  OAKEntity(const OAKEntity&) = default;
  OAKEntity(OAKEntity&&) = default;
  OAKEntity& operator=(const OAKEntity&) = default;
  OAKEntity& operator=(OAKEntity&&) = default;

  struct Property {
    std::string name;
    std::function<void(OAKEntity&, const nlohmann::json&)> set;
    std::function<nlohmann::json(const OAKEntity&)> get;
  };
  using PropertyTable = std::vector<Property>;

  // The record's fields; built once per class (a function-local static).
  virtual const PropertyTable& properties() const = 0;

  // Builds table entries for fields of the common kinds. `Record` is the
  // derived class owning the member.
  template <class Record>
  static Property textProperty(std::string name, std::optional<std::string> Record::*member);
  template <class Record>
  static Property dateProperty(std::string name, std::optional<platform::Date> Record::*member);
  template <class Record>
  static Property numberProperty(std::string name, std::optional<double> Record::*member);
  template <class Record>
  static Property int64Property(std::string name, std::int64_t Record::*member);
  template <class Record>
  static Property uint64Property(std::string name, std::uint64_t Record::*member);
  template <class Record>
  static Property boolProperty(std::string name, bool Record::*member);

  // The conversions, for records' own keys. Each logs a null under
  // "<class>.<key>" and returns nothing for it.
  std::optional<std::string> textFrom(const nlohmann::json& value, std::string_view key) const;
  std::optional<platform::Date> dateFrom(const nlohmann::json& value, std::string_view key) const;
  std::optional<double> numberFrom(const nlohmann::json& value, std::string_view key) const;
  std::optional<std::int64_t> int64From(const nlohmann::json& value, std::string_view key) const;
  std::optional<std::uint64_t> uint64From(const nlohmann::json& value, std::string_view key) const;
  std::optional<bool> boolFrom(const nlohmann::json& value, std::string_view key) const;

  static nlohmann::json jsonOf(const std::optional<std::string>& text);
  static nlohmann::json jsonOf(const std::optional<platform::Date>& date);
  static nlohmann::json jsonOf(const std::optional<double>& number);
};

template <class Record>
OAKEntity::Property OAKEntity::textProperty(std::string name, std::optional<std::string> Record::*member) {
  const std::string key = name;
  return {std::move(name),
          [member, key](OAKEntity& e, const nlohmann::json& v) {
            static_cast<Record&>(e).*member = e.textFrom(v, key);
          },
          [member](const OAKEntity& e) { return jsonOf(static_cast<const Record&>(e).*member); }};
}

template <class Record>
OAKEntity::Property OAKEntity::dateProperty(std::string name, std::optional<platform::Date> Record::*member) {
  const std::string key = name;
  return {std::move(name),
          [member, key](OAKEntity& e, const nlohmann::json& v) {
            if (auto d = e.dateFrom(v, key)) static_cast<Record&>(e).*member = d;
          },
          [member](const OAKEntity& e) { return jsonOf(static_cast<const Record&>(e).*member); }};
}

template <class Record>
OAKEntity::Property OAKEntity::numberProperty(std::string name, std::optional<double> Record::*member) {
  const std::string key = name;
  return {std::move(name),
          [member, key](OAKEntity& e, const nlohmann::json& v) {
            if (auto n = e.numberFrom(v, key)) static_cast<Record&>(e).*member = n;
          },
          [member](const OAKEntity& e) { return jsonOf(static_cast<const Record&>(e).*member); }};
}

template <class Record>
OAKEntity::Property OAKEntity::int64Property(std::string name, std::int64_t Record::*member) {
  const std::string key = name;
  return {std::move(name),
          [member, key](OAKEntity& e, const nlohmann::json& v) {
            if (auto n = e.int64From(v, key)) static_cast<Record&>(e).*member = *n;
          },
          [member](const OAKEntity& e) { return nlohmann::json(static_cast<const Record&>(e).*member); }};
}

template <class Record>
OAKEntity::Property OAKEntity::uint64Property(std::string name, std::uint64_t Record::*member) {
  const std::string key = name;
  return {std::move(name),
          [member, key](OAKEntity& e, const nlohmann::json& v) {
            if (auto n = e.uint64From(v, key)) static_cast<Record&>(e).*member = *n;
          },
          [member](const OAKEntity& e) { return nlohmann::json(static_cast<const Record&>(e).*member); }};
}

template <class Record>
OAKEntity::Property OAKEntity::boolProperty(std::string name, bool Record::*member) {
  const std::string key = name;
  return {std::move(name),
          [member, key](OAKEntity& e, const nlohmann::json& v) {
            if (auto b = e.boolFrom(v, key)) static_cast<Record&>(e).*member = *b;
          },
          [member](const OAKEntity& e) { return nlohmann::json(static_cast<const Record&>(e).*member); }};
}

}  // namespace quizdeck
