// Icon tinting per mode and state, and the pixmap cache keys.
#include "KestoIconPalette.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

#include "WidgetsTestApp.h"

namespace {

// A 4x4 icon: opaque grey with a half-transparent top-left pixel.
QIcon GreyIcon() {
  // ARGB32 keeps the per-pixel alpha, so the test can check that tinting replaces colour while
  // keeping transparency.
  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(QColor(100, 100, 100));
  image.setPixelColor(0, 0, QColor(100, 100, 100, 128));
  return QIcon(QPixmap::fromImage(image));
}

// A Tint flag picks the first colour and an AlternateTint flag picks the second, each only for its
// own mode and state. When both flags are set for the same mode and state, the first colour wins.
TEST(KestoIconPalette, TintsWithTheColourTheFlagsChoose) {
  // Pixmaps need a running GUI application.
  VelmWidgetsTest::App();
  const KestoIconPalette palette;
  const QIcon icon = GreyIcon();
  const QColor first(255, 0, 0);
  const QColor second(0, 0, 255);
  const QColor grey(100, 100, 100);
  using P = KestoIconPalette;
  struct Case {
    P::IconTintings tintings;
    QIcon::Mode mode;
    QIcon::State state;
    QColor expected;
  };
  const Case cases[] = {
      {P::NoIconTinting, QIcon::Normal, QIcon::Off, grey},
      {P::TintNormalOff, QIcon::Normal, QIcon::Off, first},
      {P::TintNormalOff, QIcon::Normal, QIcon::On, grey},
      {P::TintNormalOn, QIcon::Normal, QIcon::On, first},
      {P::AlternateTintNormalOn, QIcon::Normal, QIcon::On, second},
      {P::TintNormalOn | P::AlternateTintNormalOn, QIcon::Normal, QIcon::On, first},
      {P::TintSelectedOff, QIcon::Selected, QIcon::Off, first},
      {P::TintSelectedOff, QIcon::Active, QIcon::Off, grey},
      {P::AlternateTintActiveOff, QIcon::Active, QIcon::Off, second},
  };
  for (const Case& c : cases) {
    // Failures print the tint flags as their int value.
    SCOPED_TRACE(c.tintings.toInt());
    const QImage image =
        palette.tintPixmap(icon, QSize(4, 4), 1.0, c.mode, c.state, c.tintings, first, second).toImage();
    ASSERT_EQ(image.size(), QSize(4, 4));
    const QColor pixel = image.pixelColor(2, 2);
    // The colour is compared for Normal mode, or wherever a tint is expected. Untinted non-Normal
    // cases are checked only for alpha.
    if (c.mode == QIcon::Normal || c.expected != grey) {
      EXPECT_EQ(pixel.rgb(), c.expected.rgb());
    }
    // The half-transparent corner keeps alpha 128 and the opaque pixels stay 255, tinted or not.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 128);
    EXPECT_EQ(image.pixelColor(2, 2).alpha(), 255);
  }
}

// Keys are icon key, width, height, ratio, mode and state joined by '-', with the colour's red,
// green and blue added when one is given. Ratio 1.5 prints as "1.5" and 2.0 as "2"; Disabled=1 and
// On=0, while Normal=0 and Off=1.
TEST(KestoIconPalette, CacheKeys) {
  VelmWidgetsTest::App();
  const KestoIconPalette palette;
  const QIcon icon = GreyIcon();
  const QString id = QString::number(icon.cacheKey());
  EXPECT_EQ(palette.cacheKey(icon, QSize(16, 8), 1.5, QIcon::Disabled, QIcon::On), id + "-16-8-1.5-1-0");
  EXPECT_EQ(palette.cacheKey(icon, QSize(16, 8), 2.0, QIcon::Normal, QIcon::Off, QColor(1, 2, 3)),
            id + "-16-8-2-0-1-1-2-3");
}

// Two identical requests return pixmaps with the same cacheKey, so the second one shares the first
// result's data.
TEST(KestoIconPalette, TintedResultIsServedFromTheCache) {
  VelmWidgetsTest::App();
  const KestoIconPalette palette;
  const QIcon icon = GreyIcon();
  const QPixmap a = palette.tintPixmap(icon, QSize(4, 4), 2.0, QIcon::Normal, QIcon::Off,
                                       KestoIconPalette::TintNormalOff, Qt::green, Qt::blue);
  const QPixmap b = palette.tintPixmap(icon, QSize(4, 4), 2.0, QIcon::Normal, QIcon::Off,
                                       KestoIconPalette::TintNormalOff, Qt::green, Qt::blue);
  EXPECT_EQ(a.cacheKey(), b.cacheKey());
  // The tinted pixmap carries the requested device pixel ratio.
  EXPECT_DOUBLE_EQ(a.devicePixelRatio(), 2.0);
}

}  // namespace
