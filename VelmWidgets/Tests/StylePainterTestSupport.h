#pragma once
// Rendering for the painter and widget tests: transparent canvases, a canvas clipped to the
// control's rectangle as a widget's paint event would be, a widget drawn alone, painted
// bounds, colour checks against the theme's state roles, and a base style that answers as
// the desktops whose dialog buttons carry icons.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QRect>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <memory>

#include "KestoColorPalette.h"
#include "KestoStyle.h"
#include "KestoStyleTheme.h"
#include "WidgetsTestApp.h"

namespace VelmWidgetsTest {

// Fusion as a desktop theme that puts icons on dialog buttons makes it answer (the offscreen
// platform's theme says no), for the style's base.
class DesktopWithDialogButtonIcons : public QProxyStyle {
 public:
  DesktopWithDialogButtonIcons() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons) return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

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

// The widget drawn alone on a transparent canvas, without a window background.
inline QImage RenderWidget(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Tests that paint with a style of their own once the default theme is loaded.
class ThemedTest : public ::testing::Test {
 protected:
  void SetUp() override { LoadTheme(); }
};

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
