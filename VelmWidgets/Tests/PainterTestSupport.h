#pragma once
// Canvases and colour checks shared by the control painters' tests.
#include <QColor>
#include <QImage>
#include <QRect>

#include <cstdlib>

#include "KestoColorPalette.h"
#include "KestoStyleTheme.h"
#include "WidgetsTestApp.h"

namespace VelmWidgetsTest {

inline QImage Canvas(int width, int height, const QColor& fill = Qt::transparent) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(fill);
  return image;
}

inline bool Painted(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) > 0; }

// The smallest rectangle holding every painted pixel.
inline QRect PaintedBounds(const QImage& image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Painted(image, x, y)) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

// The colour at a pixel equals `expected` within rounding of premultiplied storage.
inline bool ColorAt(const QImage& image, int x, int y, const QColor& expected) {
  const QColor actual = image.pixelColor(x, y);
  const int tolerance = expected.alpha() == 255 ? 1 : 3;
  return std::abs(actual.red() - expected.red()) <= tolerance &&
         std::abs(actual.green() - expected.green()) <= tolerance &&
         std::abs(actual.blue() - expected.blue()) <= tolerance &&
         std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

inline QColor ThemeColor(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role) {
  return KestoColorPalette::color(group, role);
}

// The application and the default theme.
inline void LoadTheme() {
  App();
  KestoStyleTheme::loadConfig(QStringLiteral("base"), QStringLiteral("blue"));
}

}  // namespace VelmWidgetsTest
