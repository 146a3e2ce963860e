/*
 * Turns the core's optional look values into Qt values, falling back to a given default when a
 * value is absent.
 */
#include "views/ViewStyle.h"

namespace quizdeck::qt {

QColor ViewStyle::color(const std::optional<Color>& color, const QColor& fallback) {
  if (!color) return fallback;
  return QColor::fromRgbF(static_cast<float>(color->r), static_cast<float>(color->g), static_cast<float>(color->b),
                          static_cast<float>(color->a));
}

QPixmap ViewStyle::pointPixmap(const std::optional<std::filesystem::path>& path) {
  if (!path) return {};
  QPixmap pixmap(QString::fromStdString(path->string()));
  // At ratio 2.0 a 200×100 file draws as 100×50 points. A null pixmap from a missing or unreadable
  // file is returned unchanged.
  if (!pixmap.isNull()) pixmap.setDevicePixelRatio(2.0);
  return pixmap;
}

int ViewStyle::pixelSize(const std::optional<Font>& font, int fallback) {
  // A size of zero or below counts as unset and gives `fallback`.
  return font && font->pointSize > 0 ? static_cast<int>(font->pointSize) : fallback;
}

}  // namespace quizdeck::qt
