// The scroll-bar painter: thumb geometry for tables of ranges and page steps, no space for
// arrows, and a thin thumb along the outer edge in the state's colour.
#include "KestoStyleHelperScrollBar.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QStyleOption>

#include "KestoStyle.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_scroll_bar_tests {
namespace {

using namespace VelmWidgetsTest;

// Builds an enabled option whose bar is 8 pixels thick and span pixels long, with sliderPosition
// and sliderValue both set to position; State_Horizontal is added only for a horizontal bar, so
// the flag and the orientation always agree.
QStyleOptionSlider Bar(Qt::Orientation orientation, int span, int minimum, int maximum, int pageStep, int position) {
  QStyleOptionSlider option;
  option.orientation = orientation;
  option.rect = orientation == Qt::Horizontal ? QRect(0, 0, span, 8) : QRect(0, 0, 8, span);
  option.minimum = minimum;
  option.maximum = maximum;
  option.pageStep = pageStep;
  option.sliderPosition = position;
  option.sliderValue = position;
  option.state = QStyle::State_Enabled;
  option.subControls = QStyle::SC_All;
  if (orientation == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
  return option;
}

class KestoStyleHelperScrollBarTest : public ThemedTest {};

TEST_F(KestoStyleHelperScrollBarTest, ThumbLengthAndPosition) {
  KestoStyle style;
  // Each row gives the range, page step and position of a 200-pixel bar and the thumb's expected
  // start and length. A page of 1 in 10001 units would be under one pixel, so it is raised to 32,
  // and at the maximum the thumb ends flush at 200 - 32 = 168. With page 0 on -50..50 the thumb is
  // also 32, and position 0 is halfway along (200 - 32) / 2 = 84.
  const struct {
    Qt::Orientation orientation;
    int minimum, maximum, pageStep, position;
    int start, length;
  } cases[] = {
      {Qt::Horizontal, 0, 0, 10, 0, 0, 200},       // nothing to scroll: as long as the bar
      {Qt::Horizontal, 0, 100, 100, 0, 0, 100},    // one page of two: half the bar
      {Qt::Horizontal, 0, 10000, 1, 0, 0, 32},     // a tiny page: the minimum length
      {Qt::Horizontal, 0, 10000, 1, 10000, 168, 32},
      {Qt::Horizontal, 0, 300, 100, 150, 75, 50},  // 100 x 200 / 400 = 50 long, halfway along 150
      {Qt::Vertical, 0, 300, 100, 300, 150, 50},
      {Qt::Vertical, -50, 50, 0, 0, 84, 32},        // no page step at all
  };
  // Every row uses the same thickness, so only the start and length along the orientation vary.
  for (const auto& c : cases) {
    const QStyleOptionSlider option = Bar(c.orientation, 200, c.minimum, c.maximum, c.pageStep, c.position);
    const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider);
    const bool horizontal = c.orientation == Qt::Horizontal;
    const QRect expected = horizontal ? QRect(c.start, 0, c.length, 8) : QRect(0, c.start, 8, c.length);
    EXPECT_EQ(thumb, expected) << c.minimum << ".." << c.maximum << " page " << c.pageStep << " at " << c.position;
  }
}

// The thumb covers columns 75..124, so the sub page fills the 75 columns before it and the add
// page fills the 75 after it. Every arrow rectangle is empty, which leaves all 200 pixels to the
// thumb's travel.
TEST_F(KestoStyleHelperScrollBarTest, PagesGrooveAndNoArrows) {
  KestoStyle style;
  const QStyleOptionSlider option = Bar(Qt::Horizontal, 200, 0, 300, 100, 150);
  const auto rect = [&](QStyle::SubControl sc) { return style.subControlRect(QStyle::CC_ScrollBar, &option, sc); };
  EXPECT_EQ(rect(QStyle::SC_ScrollBarSubPage), QRect(0, 0, 75, 8));
  EXPECT_EQ(rect(QStyle::SC_ScrollBarAddPage), QRect(125, 0, 75, 8));
  EXPECT_EQ(rect(QStyle::SC_ScrollBarGroove), QRect(0, 0, 200, 8));
  for (const QStyle::SubControl arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine,
                                         QStyle::SC_ScrollBarFirst, QStyle::SC_ScrollBarLast})
    EXPECT_TRUE(rect(arrow).isEmpty()) << int(arrow);
}

// Mouse-over together with Enabled selects Highlighted, and a state without Enabled selects
// Disabled.
TEST_F(KestoStyleHelperScrollBarTest, DrawsOnlyTheThumbInTheStateColour) {
  KestoStyle style;
  const struct {
    QStyle::State state;
    KestoPalette::PaletteGroup group;
  } cases[] = {
      {QStyle::State_Enabled, KestoPalette::Normal},
      {QStyle::State_Enabled | QStyle::State_MouseOver, KestoPalette::Highlighted},
      {QStyle::State_None, KestoPalette::Disabled},
  };
  for (const auto& c : cases) {
    QStyleOptionSlider option = Bar(Qt::Horizontal, 200, 0, 300, 100, 150);
    option.rect = QRect(0, 0, 200, 12);  // a bar thicker than the thumb
    // The state is replaced whole, so State_Horizontal has to be added back.
    option.state = c.state | QStyle::State_Horizontal;
    QImage image = Canvas(200, 12);
    {
      // The painter lives in its own block so it finishes before the pixels are read.
      QPainter painter(&image);
      style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
    }
    const QColor expected = ThemeColor(c.group, KestoPalette::ScrollBar);
    // Pixel (100, 8) lies inside the thumb's columns 75..124 and its rows 4..11.
    EXPECT_TRUE(ColorAt(image, 100, 8, expected)) << image.pixelColor(100, 8).name(QColor::HexArgb).toStdString();
    // Only the bottom 8 rows of the thumb's columns are painted.
    EXPECT_EQ(PaintedBounds(image), QRect(75, 4, 50, 8));
    // Row 3 is just above the thumb, and column 20 lies in the sub page, which gets no fill.
    EXPECT_FALSE(Painted(image, 100, 3));
    EXPECT_FALSE(Painted(image, 20, 8));
  }
}

// On a 12-wide bar the 8-column thumb takes columns 4..11; position 0 starts it at row 0, and page
// 100 of 400 makes it 50 long.
TEST_F(KestoStyleHelperScrollBarTest, VerticalThumbRunsAlongTheRightEdge) {
  KestoStyle style;
  QStyleOptionSlider option = Bar(Qt::Vertical, 200, 0, 300, 100, 0);
  option.rect = QRect(0, 0, 12, 200);
  QImage image = Canvas(12, 200);
  {
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
  }
  EXPECT_EQ(PaintedBounds(image), QRect(4, 0, 8, 50));
}

// Groove and add line are requested but the slider is not, so nothing is painted; the add-line and
// add-page elements drawn directly must also leave the canvas empty.
TEST_F(KestoStyleHelperScrollBarTest, NothingWithoutTheSliderSubControl) {
  KestoStyle style;
  QStyleOptionSlider option = Bar(Qt::Horizontal, 200, 0, 300, 100, 150);
  option.subControls = QStyle::SC_ScrollBarGroove | QStyle::SC_ScrollBarAddLine;
  QImage image = Canvas(200, 8);
  {
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, &painter);
    // Arrows and pages draw nothing either.
    option.subControls = QStyle::SC_All;
    style.drawControl(QStyle::CE_ScrollBarAddLine, &option, &painter);
    style.drawControl(QStyle::CE_ScrollBarAddPage, &option, &painter);
  }
  EXPECT_TRUE(PaintedBounds(image).isNull());
}

}  // namespace
}  // namespace kesto_style_helper_scroll_bar_tests
