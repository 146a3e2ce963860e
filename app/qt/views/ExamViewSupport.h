#pragma once
// Small conversions the exam screens' views share: texts, colours, theme
// images at their point size and model frames. Main thread only.

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <cmath>
#include <optional>
#include <string>

#include "exam/QZFrame.h"
#include "uikit/Color.h"
#include "uikit/OAKThemeManager.h"

namespace quizdeck::qt::exam {

inline QString qs(const std::string& text) { return QString::fromStdString(text); }

inline QColor qcolor(const std::optional<Color>& color, const QColor& fallback) {
  if (!color) return fallback;
  return QColor::fromRgbF(static_cast<float>(color->r), static_cast<float>(color->g), static_cast<float>(color->b),
                          static_cast<float>(color->a));
}

// A theme image (an @2x file) at its point size; null when the theme has none.
inline QPixmap themePixmap(const std::string& name) {
  auto path = OAKThemeManager::themeImage(name);
  if (!path) return {};
  QPixmap pixmap(qs(path->string()));
  if (!pixmap.isNull()) pixmap.setDevicePixelRatio(2.0);
  return pixmap;
}

inline QRect qrect(const QZFrame& frame) {
  return QRect(static_cast<int>(std::lround(frame.x)), static_cast<int>(std::lround(frame.y)),
               static_cast<int>(std::lround(frame.width)), static_cast<int>(std::lround(frame.height)));
}

}  // namespace quizdeck::qt::exam
