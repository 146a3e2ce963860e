#pragma once
// Measures text for layouts that decide behaviour (cell heights).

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
};

}  // namespace quizdeck::platform
