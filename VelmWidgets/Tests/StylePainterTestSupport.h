#pragma once
// Rendering through the application style for the painter tests: a transparent canvas
// clipped to the control's rectangle, as a widget's paint event would be, and colour checks
// against the theme's state roles.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QStyleOption>

#include <cstdlib>
#include <functional>
#include <memory>

#include "KestoColorPalette.h"
#include "KestoStyle.h"
#include "KestoStyleTheme.h"
#include "WidgetsTestApp.h"

namespace VelmWidgetsTest {

class StylePainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    ASSERT_TRUE(KestoStyleTheme::loadConfig(QStringLiteral("base"), QStringLiteral("blue")));
    fStyle = std::make_unique<KestoStyle>();
  }

  // A size x size (or w x h) transparent canvas; `draw` paints with a painter clipped to `clip`.
  static QImage Render(const QSize& size, const QRect& clip, const std::function<void(QPainter*)>& draw) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setClipRect(clip);
    draw(&painter);
    return image;
  }

  static QColor Role(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role) {
    return KestoColorPalette::color(group, role);
  }

  std::unique_ptr<KestoStyle> fStyle;
};

inline bool Transparent(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, y)) == 0; }

// The pixel shows the colour (as drawn over nothing, so with the colour's own alpha).
inline ::testing::AssertionResult ShowsColor(const QImage& image, int x, int y, const QColor& expected) {
  const QColor got = image.pixelColor(x, y);
  const bool same = std::abs(got.red() - expected.red()) <= 2 && std::abs(got.green() - expected.green()) <= 2 &&
                    std::abs(got.blue() - expected.blue()) <= 2 && std::abs(got.alpha() - expected.alpha()) <= 2;
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                       << got.name(QColor::HexArgb).toStdString() << ", expected "
                                       << expected.name(QColor::HexArgb).toStdString();
}

// Some pixel of the area shows the colour's hue (antialiased text and lines: alpha ignored).
inline bool AreaHasRgb(const QImage& image, const QRect& area, const QColor& expected, int tolerance = 8) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor got = image.pixelColor(x, y);
      if (got.alpha() > 96 && std::abs(got.red() - expected.red()) <= tolerance &&
          std::abs(got.green() - expected.green()) <= tolerance && std::abs(got.blue() - expected.blue()) <= tolerance)
        return true;
    }
  return false;
}

inline bool AreaTransparent(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (!Transparent(image, x, y)) return false;
  return true;
}

}  // namespace VelmWidgetsTest
