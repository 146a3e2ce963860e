#pragma once
// Measures text for layouts that decide behaviour (cell heights, how far a
// running label scrolls).

#include <string>

namespace quizdeck::platform {

class TextMetrics {
 public:
  TextMetrics() = default;
  TextMetrics(const TextMetrics&) = delete;
  TextMetrics& operator=(const TextMetrics&) = delete;
  virtual ~TextMetrics() = default;
  // Height in points of `text` wrapped at `width` points in the system font
  // of `fontSize` points.
  virtual double heightForText(const std::string& text, double width, double fontSize) const = 0;
  // Width in points of `text` on one line in the system font of `fontSize`
  // points; 0 for the empty text.
  virtual double widthForText(const std::string& text, double fontSize) const = 0;
};

}  // namespace quizdeck::platform
