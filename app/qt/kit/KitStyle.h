#pragma once
// Turning the core's colours and fonts into Qt's.

#include <QColor>
#include <QFont>
#include <QString>

#include <algorithm>
#include <optional>

#include "uikit/Color.h"
#include "uikit/Font.h"

namespace quizdeck::qt {

inline QColor toQColor(const Color& c) {
  return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b),
                          static_cast<float>(c.a));
}

// "rgba(r, g, b, a)" for style sheets.
inline QString cssColor(const Color& c) {
  const QColor q = toQColor(c);
  return QString("rgba(%1, %2, %3, %4)").arg(q.red()).arg(q.green()).arg(q.blue()).arg(q.alphaF());
}

// The system font at the core's point size (points are pixels in the shell).
inline QFont toQFont(const std::optional<Font>& font, double fallbackSize) {
  QFont f;
  f.setPixelSize(std::max(1, static_cast<int>(font ? font->pointSize : fallbackSize)));
  return f;
}

}  // namespace quizdeck::qt
