#pragma once
// The core's plain look values (colours, fonts, theme image files) as Qt
// values, shared by every view.

#include <QColor>
#include <QPixmap>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>

#include "uikit/Color.h"
#include "uikit/Font.h"

namespace quizdeck::qt {

class ViewStyle final {
 public:
  ViewStyle() = delete;

  // `color`, or `fallback` when the theme has none.
  static QColor color(const std::optional<Color>& color, const QColor& fallback);
  // A theme image (an @2x file) at its point size; null when absent or
  // unreadable.
  static QPixmap pointPixmap(const std::optional<std::filesystem::path>& path);
  // A theme font's size in pixels, or `fallback`.
  static int pixelSize(const std::optional<Font>& font, int fallback);
  static QString text(const std::string& text) { return QString::fromStdString(text); }
};

}  // namespace quizdeck::qt
