// The slider painter: handle geometry for tables of states, the value band from the origin
// value, gradient grooves, and the handle's state colours.
#include "KestoStyleHelperSlider.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "KestoStyle.h"
#include "KestoStyleOptionSlider.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_slider_tests {
namespace {

using namespace VelmWidgetsTest;

// Builds a 200 x 22 horizontal option whose value and position are equal. State_Horizontal is
// always added, and only the groove and handle are requested.
KestoStyleOptionSlider Slider(int minimum, int maximum, int value, QStyle::State state = QStyle::State_Enabled) {
  KestoStyleOptionSlider option;
  option.rect = QRect(0, 0, 200, 22);
  option.orientation = Qt::Horizontal;
  option.minimum = minimum;
  option.maximum = maximum;
  option.sliderValue = value;
  option.sliderPosition = value;
  option.state = state | QStyle::State_Horizontal;
  option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
  return option;
}

// Draws the slider complex control, with whatever sub-controls the option requests, onto a fresh
// 200 x 22 canvas.
QImage Render(const KestoStyle& style, const QStyleOptionSlider& option) {
  QImage image = Canvas(200, 22);
  QPainter painter(&image);
  style.drawComplexControl(QStyle::CC_Slider, &option, &painter);
  return image;
}

class KestoStyleHelperSliderTest : public ThemedTest {};

// The handle grows from 12 to 16 only when handleActive is set, the state is enabled, and the
// handle is hovered or on. Without Enabled it stays 12 even when hovered.
TEST_F(KestoStyleHelperSliderTest, HandleGrowsOnlyWhenAllowedEnabledAndCheckedOrHovered) {
  KestoStyle style;
  const struct {
    bool handleActive;
    QStyle::State state;
    int size;
  } cases[] = {
      {false, QStyle::State_Enabled, 12},
      {false, QStyle::State_Enabled | QStyle::State_MouseOver, 12},
      {true, QStyle::State_Enabled, 12},
      {true, QStyle::State_Enabled | QStyle::State_MouseOver, 16},
      {true, QStyle::State_Enabled | QStyle::State_On, 16},
      {true, QStyle::State_MouseOver, 12},  // disabled
  };
  for (const auto& c : cases) {
    KestoStyleOptionSlider option = Slider(0, 100, 50, c.state);
    option.handleActive = c.handleActive;
    // The handle travels over the width less its own size, and 50 of 0..100 is halfway. A 16
    // handle starts at 50 x 184 / 100 = 92 on row 11 - 8 = 3; a 12 handle starts at 94 on row 5.
    const int x = 50 * (200 - c.size) / 100;
    const int y = 22 / 2 - c.size / 2;
    EXPECT_EQ(style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle), QRect(x, y, c.size, c.size))
        << c.handleActive << " " << int(c.state);
    const KestoStyleHelperSlider helper(&style, style.theme());
    // isSliderHandleActive must be true exactly in the rows whose handle grew.
    EXPECT_EQ(helper.isSliderHandleActive(&option), c.size == 16);
  }
  // A plain Qt option never has an active handle; other sub-controls and elements are the rectangle.
  QStyleOptionSlider plain = Slider(0, 100, 100, QStyle::State_Enabled | QStyle::State_MouseOver);
  // At its maximum the 12 handle sits flush right at 200 - 12 = 188 and is centred at row 5.
  EXPECT_EQ(style.subControlRect(QStyle::CC_Slider, &plain, QStyle::SC_SliderHandle), QRect(188, 5, 12, 12));
  EXPECT_EQ(style.subControlRect(QStyle::CC_Slider, &plain, QStyle::SC_SliderGroove), plain.rect);
  EXPECT_EQ(style.subElementRect(QStyle::SE_SliderFocusRect, &plain), plain.rect);
  EXPECT_EQ(style.subElementRect(QStyle::SE_SliderLayoutItem, &plain), plain.rect);
}

// The band runs from 0 when the range holds it, from the minimum otherwise, and from the maximum
// at the left when upside down. In the last row, value 30 of 100 lies 60 pixels from the right,
// near column 140, so column 100 falls in the band and column 170 beyond it.
TEST_F(KestoStyleHelperSliderTest, ValueBandRunsFromTheOriginValue) {
  KestoStyle style;
  const QColor value = ThemeColor(KestoPalette::Normal, KestoPalette::SliderValue);
  const QColor groove = ThemeColor(KestoPalette::Normal, KestoPalette::SliderGrove);
  // Without distinct colours the band and the bare groove could not be told apart.
  ASSERT_NE(value, groove);
  const struct {
    int minimum, maximum, sliderValue;
    bool upsideDown;
    int inBand, outOfBand;
  } cases[] = {
      {-10, 10, 5, false, 125, 75},  // from the centre (0) to the value
      {0, 100, 30, false, 30, 120},  // from the left end
      {20, 100, 60, false, 50, 150}, // the range lacks 0: from the minimum
      {0, 100, 30, true, 100, 170},  // upside down: from the maximum, at the left
  };
  for (const auto& c : cases) {
    KestoStyleOptionSlider option = Slider(c.minimum, c.maximum, c.sliderValue);
    option.upsideDown = c.upsideDown;
    // Only the groove is drawn, so the handle cannot cover the sampled pixels.
    option.subControls = QStyle::SC_SliderGroove;
    const QImage image = Render(style, option);
    EXPECT_TRUE(ColorAt(image, c.inBand, 10, value)) << c.minimum << ".." << c.maximum << " at " << c.inBand;
    EXPECT_TRUE(ColorAt(image, c.outOfBand, 10, groove)) << c.minimum << ".." << c.maximum << " at " << c.outOfBand;
    // The groove is 4 rows, centred.
    EXPECT_EQ(PaintedBounds(image).top(), 9);
    EXPECT_EQ(PaintedBounds(image).bottom(), 12);
  }
}

// Gradient stops replace both colours. Column 125, which is inside the band in the first row of
// the previous table, is as red as column 75.
TEST_F(KestoStyleHelperSliderTest, GradientGrooveHasNoValueBand) {
  KestoStyle style;
  KestoStyleOptionSlider option = Slider(-10, 10, 5);
  option.subControls = QStyle::SC_SliderGroove;
  option.grooveGradientStops = {{0.0, QColor(Qt::red)}, {1.0, QColor(Qt::red)}};
  const QImage image = Render(style, option);
  EXPECT_TRUE(ColorAt(image, 125, 10, QColor(Qt::red)));
  EXPECT_TRUE(ColorAt(image, 75, 10, QColor(Qt::red)));
}

// The disc centre (100, 11) takes the group's handle colour, and keyboard focus with a focus
// change counts as Highlighted. The bounds match the 12 handle at (94, 5), yet the corner of that
// box stays clear.
TEST_F(KestoStyleHelperSliderTest, HandleIsADiscInTheStateColour) {
  KestoStyle style;
  const struct {
    QStyle::State state;
    KestoPalette::PaletteGroup group;
  } cases[] = {
      {QStyle::State_Enabled, KestoPalette::Normal},
      {QStyle::State_None, KestoPalette::Disabled},
      {QStyle::State_Enabled | QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange, KestoPalette::Highlighted},
  };
  for (const auto& c : cases) {
    KestoStyleOptionSlider option = Slider(0, 100, 50, c.state);
    option.subControls = QStyle::SC_SliderHandle;
    const QImage image = Render(style, option);
    EXPECT_TRUE(ColorAt(image, 100, 11, ThemeColor(c.group, KestoPalette::SliderHandle))) << int(c.state);
    EXPECT_EQ(PaintedBounds(image), QRect(94, 5, 12, 12));
    EXPECT_FALSE(Painted(image, 94, 5));  // a disc: the corners stay clear
  }
}

// drawHandle is called with a null widget and must leave the green pen and the blue brush as they
// were set.
TEST_F(KestoStyleHelperSliderTest, HandleKeepsThePaintersPenAndBrush) {
  KestoStyle style;
  const KestoStyleHelperSlider helper(&style, style.theme());
  KestoStyleOptionSlider option = Slider(0, 100, 50);
  QImage image = Canvas(200, 22);
  QPainter painter(&image);
  painter.setPen(QPen(Qt::green, 3));
  painter.setBrush(Qt::blue);
  helper.drawHandle(&option, &painter, nullptr);
  EXPECT_EQ(painter.pen().color(), QColor(Qt::green));
  EXPECT_EQ(painter.brush().color(), QColor(Qt::blue));
}

}  // namespace
}  // namespace kesto_style_helper_slider_tests
