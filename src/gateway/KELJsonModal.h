#pragma once
// The base of every reply model: a read-only view of a decoded JSON value.
//
// A model is filled from an object key by key: each key goes to the field of
// the same name with its value as decoded (no type conversion: a number
// stays a number even where a text is expected, and JSON null stays null).
// Any other value (array, text, number, null) leaves every field empty. A key
// that names no field is logged "Set value:<value> for undefinedKey:<key>"
// and ignored.
//
// Subclasses name their fields in slot(), intercept keys that need more
// (nested models, keys renamed because they clash) in setValue(), and call
// initWithDictionary() from their constructor. Main thread; values are plain
// data and may be copied anywhere.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quizdeck {

class KELJsonModal {
 public:
  virtual ~KELJsonModal() = default;

  // The field named `key` as decoded; absent when the reply did not carry
  // it. A name that is no field logs "undefinedKey:<key>" and gives nothing.
  std::optional<nlohmann::json> valueForKey(std::string_view key) const;
  // Models are never serialised back: always nothing.
  std::optional<nlohmann::json> dictionary() const { return std::nullopt; }

 protected:
  KELJsonModal() = default;
  KELJsonModal(const KELJsonModal&) = default;
  KELJsonModal& operator=(const KELJsonModal&) = default;

  // Fills the fields from `value` (see above). Call once, from the most
  // derived constructor.
  void initWithDictionary(const nlohmann::json& value);

  // The storage of the plain field named `key`, or null when there is none.
  virtual std::optional<nlohmann::json>* slot(std::string_view key) = 0;
  // Assigns one key; the default stores into slot() or calls
  // setValueForUndefinedKey().
  virtual void setValue(const std::string& key, const nlohmann::json& value);
  // Logs "Set value:%@ for undefinedKey:%@".
  virtual void setValueForUndefinedKey(const std::string& key, const nlohmann::json& value);

  // Helpers for typed reads of decoded values.
  // A number (fractions cut off), a boolean, or a text read as its leading
  // decimal integer; anything else, null and absent give 0.
  static std::int64_t int64Value(const std::optional<nlohmann::json>& value);
  // A text as it is, a number or boolean as its JSON text; anything else,
  // null and absent give the empty text.
  static std::string stringValue(const std::optional<nlohmann::json>& value);
};

}  // namespace quizdeck
