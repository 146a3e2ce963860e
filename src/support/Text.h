#pragma once
// The small text readings every layer needs, in one place: ASCII case
// folding, white-space trimming, the leading number of a text read the way
// the services' numeric and boolean texts have always been read, and a JSON
// value as text. Pure functions, any thread; none depends on the process
// locale (the desktop shell sets one).

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quizdeck::support {

// Space, tab, line feed, carriage return, form feed, vertical tab.
bool isSpace(char c);
// `text` without leading and trailing white space.
std::string_view trim(std::string_view text);

// ASCII letters folded; every other byte (UTF-8 included) unchanged.
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// Whether a text means true: after white space, a sign and leading zeros it
// starts with Y, y, T, t or a digit 1-9 ("YES", "true", "1", "007").
bool meansTrue(std::string_view text);
// The leading decimal integer: white space, an optional sign, digits;
// anything after is ignored. No digits give 0; values beyond the range
// saturate at the largest or smallest 64-bit value.
std::int64_t leadingInteger(std::string_view text);
// The leading decimal number (white space, optional sign, the longest number
// prefix); 0 when there is none or it is not finite.
double leadingNumber(std::string_view text);

// A JSON value as text: a string as it is, null as the empty text, anything
// else as compact JSON (invalid UTF-8 replaced, never thrown).
std::string jsonText(const nlohmann::json& value);

}  // namespace quizdeck::support
