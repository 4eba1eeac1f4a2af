// The painters' shared drawing: per-corner rounded rectangles, arrows, the check mark, the
// bottom line, and the icon-text-arrow layout, checked on rendered pixels.
#include "KestoStyleHelper.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMetaProperty>
#include <QPainter>

#include "KestoStyle.h"
#include "StylePainterTestSupport.h"
#include "WidgetsTestApp.h"

namespace {

using VelmWidgetsTest::Canvas;
using VelmWidgetsTest::Painted;
using VelmWidgetsTest::PaintedBounds;

// Fills (10, 10, 20, 20) on a 40 x 40 canvas clipped to that rectangle, as a painter would.
QImage Rounded(const KestoCornerRadii& radii, bool clip) {
  QImage image = Canvas(40, 40);
  QPainter painter(&image);
  // With the clip on, only the 20 x 20 rectangle can take paint, so each corner pixel shows
  // whether that corner was rounded. Without the clip, paint that spills past the rectangle shows
  // in the bounds.
  if (clip) painter.setClipRect(QRect(10, 10, 20, 20));
  painter.setBrush(Qt::black);
  KestoStyleHelper::drawRoundedRect(&painter, QRect(10, 10, 20, 20), radii);
  return image;
}

// Radii go in the order topLeft, topRight, bottomLeft, bottomRight. A radius of 4 empties that
// corner's pixel and 0 leaves it filled. The last two rows, three rounded corners and two diagonal
// corners of 4 and 6, must paint nothing at all.
TEST(KestoStyleHelper, RoundedRectRoundsOnlyTheCornersAsked) {
  VelmWidgetsTest::App();
  // Corner pixels: top-left, top-right, bottom-left, bottom-right of the clip.
  const QPoint corners[] = {{10, 10}, {29, 10}, {10, 29}, {29, 29}};
  const struct {
    KestoCornerRadii radii;
    bool rounded[4];  // a corner pixel left empty
    bool drawn;
  } cases[] = {
      {{4, 0, 4, 0}, {true, false, true, false}, true},
      {{0, 4, 0, 4}, {false, true, false, true}, true},
      {{4, 4, 0, 0}, {true, true, false, false}, true},
      {{0, 0, 4, 4}, {false, false, true, true}, true},
      {{4, 0, 0, 0}, {true, false, false, false}, true},
      {{0, 0, 0, 4}, {false, false, false, true}, true},
      {KestoCornerRadii(5), {true, true, true, true}, true},
      {KestoCornerRadii(50), {true, true, true, true}, true},  // clamped to 10
      {{4, 4, 4, 0}, {}, false},
      {{4, 0, 0, 6}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3 %4")
                     .arg(c.radii.topLeft)
                     .arg(c.radii.topRight)
                     .arg(c.radii.bottomLeft)
                     .arg(c.radii.bottomRight)
                     .toStdString());
    const QImage image = Rounded(c.radii, true);
    // Rows expected to paint nothing stop here, before the centre and corner checks.
    if (!c.drawn) {
      EXPECT_TRUE(PaintedBounds(image).isNull());
      continue;
    }
    // The centre (20, 20) is filled whenever anything is drawn, so an empty image cannot pass the
    // corner checks.
    EXPECT_TRUE(Painted(image, 20, 20));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Painted(image, corners[i].x(), corners[i].y()), !c.rounded[i]) << i;
  }
}

TEST(KestoStyleHelper, NoRadiusFillsThreePixelsBeyondEverySide) {
  VelmWidgetsTest::App();
  EXPECT_EQ(PaintedBounds(Rounded(KestoCornerRadii(0), false)), QRect(7, 7, 26, 26));
  // One rounded corner: the square corners lie outside the rectangle.
  EXPECT_EQ(PaintedBounds(Rounded(KestoCornerRadii(4, 0, 0, 0), false)), QRect(10, 10, 28, 28));
}

TEST(KestoStyleHelper, CombinedElementSizeAddsSpacingOnlyBetweenTwo) {
  // Each row lists first, second, spacing and expected. When both sizes are present, 10 + 4 + 12 =
  // 26; a zero size gives the other size alone; -1 and 5 are still summed to 4, with no spacing
  // added.
  const int cases[][4] = {{0, 12, 4, 12}, {10, 12, 4, 26}, {10, 0, 4, 10}, {0, 0, 4, 0}, {-1, 5, 4, 4}};
  for (const auto& c : cases) EXPECT_EQ(KestoStyleHelper::combinedElementSize(c[0], c[1], c[2]), c[3]);
}

TEST(KestoStyleHelper, ArrowsAreCentredChevrons) {
  VelmWidgetsTest::App();
  const struct {
    Qt::ArrowType type;
    QPoint tip;        // painted: where the strokes meet
    QPoint openSide;   // empty: the middle of the side facing away from the tip
  } cases[] = {
      {Qt::DownArrow, {10, 11}, {10, 8}},
      {Qt::UpArrow, {10, 8}, {10, 11}},
      {Qt::LeftArrow, {8, 10}, {11, 10}},
      {Qt::RightArrow, {11, 10}, {8, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.type));
    QImage image = Canvas(20, 20);
    {
      QPainter painter(&image);
      // The arrow box is 8 x 4.368 with a pen width of 1 inside a 20 x 20 rectangle, whose centre
      // is 9.5 in pixel coordinates.
      KestoStyleHelper::drawArrow(c.type, Qt::black, QSizeF(8, 4.368), 1.0, QRect(0, 0, 20, 20), &painter);
    }
    const QRect bounds = PaintedBounds(image);
    const bool vertical = c.type == Qt::DownArrow || c.type == Qt::UpArrow;
    // 7 x 3.368 centred, plus the pen's width.
    const QSize expected = vertical ? QSize(8, 5) : QSize(5, 8);
    EXPECT_NEAR(bounds.width(), expected.width(), 1);
    EXPECT_NEAR(bounds.height(), expected.height(), 1);
    EXPECT_NEAR(bounds.center().x(), 9.5, 1.0);
    EXPECT_NEAR(bounds.center().y(), 9.5, 1.0);
    EXPECT_TRUE(Painted(image, c.tip.x(), c.tip.y()));
    // The tip must be painted and the middle of the opposite side left empty, which tells a
    // chevron from a filled triangle.
    EXPECT_FALSE(Painted(image, c.openSide.x(), c.openSide.y()));
  }
  // NoArrow must draw nothing.
  QImage none = Canvas(20, 20);
  {
    QPainter painter(&none);
    KestoStyleHelper::drawArrow(Qt::NoArrow, Qt::black, QSizeF(8, 4.368), 1.0, QRect(0, 0, 20, 20), &painter);
  }
  EXPECT_TRUE(PaintedBounds(none).isNull());
}

TEST(KestoStyleHelper, CheckMarkAndBottomLine) {
  VelmWidgetsTest::App();
  QImage tick = Canvas(20, 20);
  {
    QPainter painter(&tick);
    painter.setRenderHint(QPainter::Antialiasing);
    // The tick is drawn antialiased in the 12 x 9 box at (4, 4); its leftmost paint lies within
    // one pixel of column 4.
    KestoStyleHelper::drawCheckMark(&painter, QRectF(4, 4, 12, 9), Qt::white);
  }
  EXPECT_TRUE(Painted(tick, 8, 11));   // the bottom of the tick
  EXPECT_TRUE(Painted(tick, 15, 5));   // the end of the long stroke
  EXPECT_FALSE(Painted(tick, 5, 13));  // below the short stroke
  EXPECT_NEAR(PaintedBounds(tick).left(), 4, 1);

  QImage line = Canvas(20, 20);
  {
    QPainter painter(&line);
    // A 1-pixel red line along the bottom of (2, 2, 10, 10) lands on row 2 + 10 - 1 = 11 and
    // nowhere else.
    KestoStyleHelper::drawBottomLine(&painter, QRect(2, 2, 10, 10), Qt::red, 1);
  }
  const QRect bounds = PaintedBounds(line);
  EXPECT_EQ(bounds.height(), 1);
  EXPECT_EQ(bounds.top(), 11);
  EXPECT_EQ(line.pixelColor(6, 11), QColor(Qt::red));
}

// Reading each property on radii (1, 2, 3, 4) returns 1..4 in declaration order, so the
// constructor's arguments follow the property order.
TEST(KestoStyleHelper, CornerRadiiIsAGadgetWithFourProperties) {
  const QMetaObject& meta = KestoCornerRadii::staticMetaObject;
  const char* names[] = {"topLeft", "topRight", "bottomLeft", "bottomRight"};
  ASSERT_EQ(meta.propertyCount(), 4);
  const KestoCornerRadii radii(1, 2, 3, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(meta.property(i).name(), names[i]);
    EXPECT_EQ(meta.property(i).readOnGadget(&radii).toInt(), i + 1);
  }
}

// Each layout test gets a solid red 16 x 16 icon, whose pixels are easy to find, and a 12-point
// font.
class KestoStyleHelperLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    VelmWidgetsTest::App();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    fIcon = QIcon(pixmap);
  }
  QIcon fIcon;
  QFont fFont = QFont(QStringLiteral("Roboto"), 12);
};

TEST_F(KestoStyleHelperLayout, SizeCombinesIconTextAndArrow) {
  KestoStyle style;
  const KestoStyleHelper helper(&style, style.theme());
  const QFontMetrics metrics(fFont);
  const QString text = QStringLiteral("Install");
  const QSize textSize = metrics.size(0, text) + QSize(4, 0);
  const QSize icon(16, 16);
  // The lambda fixes tinting, alignment, spacing 4, the two flags after it (both off) and scale 1.
  // It varies the icon, the text, the arrow and whether the text goes below.
  const auto size = [&](const QIcon& i, const QString& t, Qt::ArrowType arrow, bool below) {
    return helper.iconTextArrowSize(i, KestoIconPalette::NoIconTinting, icon, t, Qt::AlignCenter, metrics, arrow, 4,
                                    false, false, below, 1.0);
  };
  // The icon alone is 16 x 16, and the text alone is its metrics plus 4 columns. Side by side, the
  // widths add with spacing 4 and the taller height is kept; with the text below, the heights add
  // and the wider width is kept.
  EXPECT_EQ(size(fIcon, QString(), Qt::NoArrow, false), icon);
  EXPECT_EQ(size(QIcon(), text, Qt::NoArrow, false), textSize);
  EXPECT_EQ(size(fIcon, text, Qt::NoArrow, false),
            QSize(16 + 4 + textSize.width(), std::max(16, textSize.height())));
  EXPECT_EQ(size(fIcon, text, Qt::NoArrow, true),
            QSize(std::max(16, textSize.width()), 16 + 4 + textSize.height()));
  const QSize iconAndArrow = size(fIcon, QString(), Qt::DownArrow, false);
  EXPECT_GE(iconAndArrow.width(), 16 + 16);
  EXPECT_GE(iconAndArrow.height(), 16);
  // An arrow alone takes 16 x 16.
  EXPECT_EQ(size(QIcon(), QString(), Qt::DownArrow, false), QSize(16, 16));
  // With both flags after the spacing set, even an icon and text give 0 x 0.
  EXPECT_EQ(helper.iconTextArrowSize(fIcon, KestoIconPalette::NoIconTinting, icon, text, Qt::AlignCenter, metrics,
                                     Qt::NoArrow, 4, true, true, false, 1.0),
            QSize(0, 0));
}

TEST_F(KestoStyleHelperLayout, DrawsIconLeftTextBesideAndArrowRight) {
  KestoStyle style;
  const KestoStyleHelper helper(&style, style.theme());
  QImage image = Canvas(120, 120);
  QPalette palette;
  palette.setColor(QPalette::Active, QPalette::ButtonText, Qt::blue);
  bool drew = false;
  {
    QPainter painter(&image);
    painter.setFont(fFont);
    drew = helper.drawIconTextArrow(fIcon, KestoIconPalette::NoIconTinting, QSize(16, 16), QStringLiteral("Wide text"),
                                    Qt::AlignCenter, QFontMetrics(fFont), Qt::DownArrow, 4, false, false, false,
                                    QRect(0, 0, 120, 20), QStyle::State_Enabled, palette, QPalette::ButtonText,
                                    KestoPalette::ButtonText, &painter);
  }
  EXPECT_TRUE(drew);
  // The red icon's middle pixel sits at the left.
  EXPECT_EQ(image.pixelColor(8, 10), QColor(Qt::red));  // the icon, left
  // Text pixels are looked for between the icon and the arrow as strongly blue and hardly red,
  // which rules out the red icon.
  bool textBlue = false;
  for (int x = 20; x < 95 && !textBlue; ++x)
    for (int y = 0; y < 20 && !textBlue; ++y) textBlue = qBlue(image.pixel(x, y)) > 128 && qRed(image.pixel(x, y)) < 64;
  EXPECT_TRUE(textBlue);
  // The arrow in the last 17 columns, in the text colour.
  const QRect arrowArea = PaintedBounds(image.copy(103, 0, 17, 20));
  // Some paint in columns 103..119 shows the arrow at the right.
  EXPECT_FALSE(arrowArea.isNull());

  QImage empty = Canvas(20, 20);
  QPainter painter(&empty);
  // With no icon, no text, no arrow and both flags set, drawIconTextArrow reports that it drew
  // nothing.
  EXPECT_FALSE(helper.drawIconTextArrow(QIcon(), KestoIconPalette::NoIconTinting, QSize(16, 16), QString(),
                                        Qt::AlignCenter, QFontMetrics(fFont), Qt::NoArrow, 4, true, true, false,
                                        QRect(0, 0, 20, 20), QStyle::State_Enabled, palette, QPalette::ButtonText,
                                        KestoPalette::ButtonText, &painter));
}

}  // namespace
