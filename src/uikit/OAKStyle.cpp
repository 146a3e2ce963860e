#include "support/Text.h"
#include "uikit/OAKStyle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

#include "support/Log.h"

namespace quizdeck {

namespace {

// Reads a number the way the theme files have always been read: leading white
// space skipped, the longest numeric prefix taken, 0 when there is none.
float leadingFloat(std::string_view text) { return static_cast<float>(support::leadingNumber(text)); }

double unit(double component) { return std::clamp(component, 0.0, 1.0); }

}  // namespace

OAKStyle::OAKStyle(std::int32_t styleType, std::string styleValue)
    : type(styleType), value(std::move(styleValue)) {}

OAKStyle OAKStyle::initWithDictionary(const nlohmann::json& dictionary) {
  OAKStyle style;
  if (!dictionary.is_object()) return style;
  if (auto it = dictionary.find("type"); it != dictionary.end()) {
    if (it->is_number()) style.type = it->get<std::int32_t>();
    else if (it->is_string()) style.type = static_cast<std::int32_t>(leadingFloat(it->get<std::string>()));
  }
  if (auto it = dictionary.find("value"); it != dictionary.end()) {
    if (it->is_string()) style.value = it->get<std::string>();
    else if (it->is_number()) style.value = it->dump();
  }
  return style;
}

std::optional<Color> OAKStyle::colorValue() {
  if (type != kColorType) {
    log::debug("warm: the theme style is not kind of color");
    return std::nullopt;
  }
  if (colorValue_) return colorValue_;
  const std::string_view text = support::trim(value);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (parts.size() != 4) {
    log::debug("error: the themeStyle value format should be [r,g,b,alpha]");
    return std::nullopt;
  }
  // Components outside 0-255 (alpha outside 0-1) are held at the nearest end:
  // a colour the shell cannot draw would otherwise fall back to black.
  colorValue_ = Color{unit(leadingFloat(parts[0]) / 255.0), unit(leadingFloat(parts[1]) / 255.0),
                      unit(leadingFloat(parts[2]) / 255.0), unit(leadingFloat(parts[3]))};
  return colorValue_;
}

std::optional<Font> OAKStyle::fontValue() {
  if (type != kFontType) {
    log::debug("warm: the theme style is not kind of font");
    return std::nullopt;
  }
  if (fontValue_) return fontValue_;
  const float size = leadingFloat(value);
  if (!(size > 0)) {
    log::debug("error: the themeStyle value format should be a font size");
    return std::nullopt;
  }
  fontValue_ = Font{size};
  return fontValue_;
}

}  // namespace quizdeck
