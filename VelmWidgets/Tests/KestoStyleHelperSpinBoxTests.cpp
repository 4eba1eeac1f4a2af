// The spin-box painter: the capsule in the state colour, the label with its bold, underlined
// range, and the size of the label with padding and rounded ends.
#include "KestoStyleHelperSpinBox.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "KestoStyle.h"
#include "KestoStyleOptionSpinBox.h"
#include "StylePainterTestSupport.h"

namespace {

using namespace VelmWidgetsTest;

KestoStyleOptionSpinBox SpinBox(const QString& label, QStyle::State state = QStyle::State_Enabled) {
  KestoStyleOptionSpinBox option;
  option.rect = QRect(0, 0, 200, 24);
  option.state = state;
  option.labelText = label;
  option.subControls = QStyle::SC_All;
  return option;
}

// The longest horizontal run of painted pixels in any row.
int LongestRun(const QImage& image) {
  int longest = 0;
  for (int y = 0; y < image.height(); ++y) {
    int run = 0;
    for (int x = 0; x < image.width(); ++x) {
      run = qAlpha(image.pixel(x, y)) > 128 ? run + 1 : 0;
      longest = std::max(longest, run);
    }
  }
  return longest;
}

QImage Label(const KestoStyleHelperSpinBox& helper, const KestoStyleOptionSpinBox& option, const QFont& font) {
  QImage image = Canvas(200, 24);
  QPainter painter(&image);
  painter.setFont(font);
  helper.drawSpinBoxLabel(&option, &painter, nullptr);
  return image;
}

class KestoStyleHelperSpinBoxTest : public ThemedTest {
 protected:
  QFont fFont = QFont(QStringLiteral("Roboto"), 14);
};

TEST_F(KestoStyleHelperSpinBoxTest, CapsuleInTheStateColour) {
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
    // A plain Qt option is promoted: the capsule without a label.
    QStyleOptionSpinBox option;
    option.rect = QRect(0, 0, 200, 24);
    option.state = c.state;
    QImage image = Canvas(200, 24);
    {
      QPainter painter(&image);
      style.drawComplexControl(QStyle::CC_SpinBox, &option, &painter);
    }
    EXPECT_TRUE(ColorAt(image, 100, 12, ThemeColor(c.group, KestoPalette::SpinBoxBackground))) << int(c.state);
    EXPECT_EQ(PaintedBounds(image), QRect(0, 0, 200, 24));
    EXPECT_FALSE(Painted(image, 0, 0));  // half-circle ends
    EXPECT_FALSE(Painted(image, 199, 23));
  }
}

TEST_F(KestoStyleHelperSpinBoxTest, LabelStartsAfterTheRoundedEndInTheTextColour) {
  KestoStyle style;
  const KestoStyleHelperSpinBox helper(&style, style.theme());
  const QImage image = Label(helper, SpinBox(QStringLiteral("Exposure")), fFont);
  const QRect text = PaintedBounds(image);
  ASSERT_FALSE(text.isNull());
  EXPECT_GE(text.left(), 12);  // inset by the left radius (half the height)
  EXPECT_LT(text.left(), 20);
  EXPECT_LT(std::abs(text.center().y() - 12), 3);  // vertically centred
  const QColor color = ThemeColor(KestoPalette::Normal, KestoPalette::SpinBoxText);
  bool found = false;
  for (int y = text.top(); y <= text.bottom() && !found; ++y)
    for (int x = text.left(); x <= text.right() && !found; ++x) found = ColorAt(image, x, y, color);
  EXPECT_TRUE(found);
}

TEST_F(KestoStyleHelperSpinBoxTest, EmphasisRangeIsBoldAndUnderlined) {
  KestoStyle style;
  const KestoStyleHelperSpinBox helper(&style, style.theme());
  const QString label = QStringLiteral("Gain iiii");
  KestoStyleOptionSpinBox plain = SpinBox(label);
  KestoStyleOptionSpinBox emphasised = SpinBox(label);
  emphasised.emphasisStart = 0;
  emphasised.emphasisEnd = 4;
  const QImage plainImage = Label(helper, plain, fFont);
  const QImage emphasisedImage = Label(helper, emphasised, fFont);

  QFont bold = fFont;
  bold.setWeight(QFont::Bold);
  const int boldWidth = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Gain"));
  // The underline spans the first four characters and no more; the plain label has no such line.
  const int underline = LongestRun(emphasisedImage);
  EXPECT_GE(underline, boldWidth * 8 / 10);
  EXPECT_LE(underline, boldWidth + 2);
  EXPECT_LT(LongestRun(plainImage), boldWidth / 2);
  // Bold makes the label wider; the rest keeps its plain look (the same run of "iiii").
  EXPECT_GT(PaintedBounds(emphasisedImage).width(), PaintedBounds(plainImage).width());
  // An empty range is no emphasis.
  emphasised.emphasisStart = 3;
  emphasised.emphasisEnd = 3;
  EXPECT_EQ(Label(helper, emphasised, fFont), plainImage);
}

TEST_F(KestoStyleHelperSpinBoxTest, SizeIsTheLabelWithPaddingAndRoundedEnds) {
  KestoStyle style;
  const QFontMetrics metrics(fFont);
  const QString label = QStringLiteral("Exposure");
  const QSize text = metrics.size(0, label) + QSize(4, 0);
  // The radius, half the size's own height, replaces the padding of 4 at each end, whatever
  // the height the spin box has now.
  const int height = text.height() + 8;
  const QSize expected(text.width() + 2 * (height / 2), height);
  for (const int current : {24, 4, 0, 480}) {
    KestoStyleOptionSpinBox option = SpinBox(label);
    option.rect = QRect(0, 0, 200, current);
    option.fontMetrics = metrics;
    EXPECT_EQ(style.sizeFromContents(QStyle::CT_SpinBox, &option, QSize(1, 1)), expected) << current;
  }
}

}  // namespace
