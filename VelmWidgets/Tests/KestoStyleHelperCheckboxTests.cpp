// Check-box and radio-button indicators: a ring with a dot, half a dot when partially
// checked, and a tick (without a ring) inside menus.
#include "KestoStyleHelperCheckbox.h"

#include <QMenu>

#include "StylePainterTestSupport.h"

namespace kesto_style_helper_checkbox_tests {
namespace {

using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;
using P = KestoPalette;

const QRect kRect(0, 0, 12, 12);

class KestoStyleHelperCheckboxTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  QImage Draw(QStyle::PrimitiveElement element, const QStyleOption& option, const QWidget* widget = nullptr) const {
    return Render(kRect.size(), kRect, [&](QPainter* p) { fStyle->drawPrimitive(element, &option, p, widget); });
  }
};

bool RgbIs(const QImage& image, int x, int y, const QColor& expected) {
  const QColor got = image.pixelColor(x, y);
  return got.alpha() > 0 && std::abs(got.red() - expected.red()) <= 2 &&
         std::abs(got.green() - expected.green()) <= 2 && std::abs(got.blue() - expected.blue()) <= 2;
}

TEST_F(KestoStyleHelperCheckboxTest, RingAndDotByCheckState) {
  const struct {
    QStyle::State state;
    P::PaletteGroup group;
    bool upperDot, lowerDot;
  } cases[] = {
      {QStyle::State_Enabled | QStyle::State_Off, P::Normal, false, false},
      {QStyle::State_Enabled | QStyle::State_On, P::Normal, true, true},
      {QStyle::State_Enabled | QStyle::State_NoChange, P::Normal, false, true},
      {QStyle::State_On, P::Disabled, true, true},
  };
  for (const QStyle::PrimitiveElement element : {QStyle::PE_IndicatorCheckBox, QStyle::PE_IndicatorRadioButton}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "element " << int(element) << " state " << int(c.state));
      QStyleOptionButton option;
      option.rect = kRect;
      option.state = c.state;
      const QImage image = Draw(element, option);
      const QColor color = Role(c.group, P::Checkbox);
      // The ring: one pixel inside the rectangle, round.
      EXPECT_TRUE(RgbIs(image, 6, 1, color));
      EXPECT_TRUE(RgbIs(image, 1, 6, color));
      EXPECT_TRUE(Transparent(image, 0, 0));
      EXPECT_TRUE(Transparent(image, 3, 6));  // between ring and dot
      // The 4 x 4 dot centred at (6, 6): rows 4-5 above its middle, 6-7 below; (5, 6) and
      // (6, 6) lie wholly inside it.
      EXPECT_EQ(!Transparent(image, 5, 4) || !Transparent(image, 6, 4), c.upperDot);
      EXPECT_EQ(ShowsColor(image, 5, 6, color) && ShowsColor(image, 6, 6, color), bool(c.lowerDot));
      if (!c.lowerDot) {
        EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(image, QRect(4, 4, 4, 4)));
      }
    }
  }
  EXPECT_NE(Role(P::Normal, P::Checkbox), Role(P::Disabled, P::Checkbox));
}

TEST_F(KestoStyleHelperCheckboxTest, MenusShowATickWithoutARing) {
  QMenu menu;
  QStyleOptionButton option;
  option.initFrom(&menu);
  option.rect = kRect;
  option.state = QStyle::State_Enabled | QStyle::State_On;
  const QImage ticked = Draw(QStyle::PE_IndicatorCheckBox, option, &menu);
  EXPECT_TRUE(Transparent(ticked, 6, 1));  // no ring at the top
  // The tick's corner near (x + 4.4, y + 7.5), in the check-mark colour.
  EXPECT_TRUE(VelmWidgetsTest::AreaHasRgb(ticked, QRect(4, 7, 3, 3), Role(P::Normal, P::Checkmark)));

  option.state = QStyle::State_Enabled | QStyle::State_Off;
  EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(Draw(QStyle::PE_IndicatorCheckBox, option, &menu), kRect));
}

}  // namespace
}  // namespace kesto_style_helper_checkbox_tests
