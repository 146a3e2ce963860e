#pragma once
// One named style of a theme: a font (type 0, value = the point size) or a
// colour (type 1, value = "r,g,b,alpha" with r, g, b from 0 to 255 and alpha
// from 0 to 1). The colour or font is built from the value on first use and
// kept for the life of the style. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "uikit/Color.h"
#include "uikit/Font.h"

namespace quizdeck {

class OAKStyle final {
 public:
  static constexpr std::int32_t kFontType = 0;
  static constexpr std::int32_t kColorType = 1;

  OAKStyle() = default;
  OAKStyle(std::int32_t styleType, std::string styleValue);
  // Fills `type` and `value` from the entries "type" (a number, or a text
  // holding one) and "value" (a text, or a number written as text). Missing
  // or unreadable entries keep their defaults (type 0, empty value).
  static OAKStyle initWithDictionary(const nlohmann::json& dictionary);

  // The colour of a colour style. A style of another type logs "warm: the
  // theme style is not kind of color"; a value that is not four
  // comma-separated parts logs "error: the themeStyle value format should be
  // [r,g,b,alpha]". Both give none and nothing is kept, so the next request
  // fails the same way.
  std::optional<Color> colorValue();
  // The system font at the size of a font style. A style of another type logs
  // "warm: the theme style is not kind of font"; a value that does not read
  // as a positive size gives none.
  std::optional<Font> fontValue();

  std::int32_t type = kFontType;
  std::string value;

 private:
  std::optional<Color> colorValue_;
  std::optional<Font> fontValue_;
};

}  // namespace quizdeck
