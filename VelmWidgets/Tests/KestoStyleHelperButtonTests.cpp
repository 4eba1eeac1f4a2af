// Push buttons: the shape of each button style in each state, the two-layer checked tab,
// the label's colour, the geometry, and what the style leaves to Fusion.
#include "KestoStyleHelperButton.h"

#include <QFontMetrics>
#include <QPixmap>

#include "KestoStyleOptionButton.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_button_tests {
namespace {

using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;
using B = KestoButton;
using P = KestoPalette;

// The canvas and option rectangle for every drawing test. The capsule geometry in the comments
// below assumes its 24-pixel height.
const QRect kRect(0, 0, 80, 24);

// Option builds a button option for the 80 by 24 rectangle. Draw hands it to the style's
// drawControl on a canvas of the same size.
class KestoStyleHelperButtonTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  KestoStyleOptionButton Option(B::ButtonStyle style, QStyle::State state) const {
    KestoStyleOptionButton option;
    option.rect = kRect;
    option.state = state;
    option.buttonStyle = style;
    // Both the metrics and the font come from fFont, so measuring and drawing use the same face.
    option.fontMetrics = QFontMetrics(fFont);
    option.font = fFont;
    return option;
  }
  QImage Draw(QStyle::ControlElement element, const QStyleOption& option) const {
    return Render(QSize(80, 24), kRect, [&](QPainter* p) { fStyle->drawControl(element, &option, p); });
  }
  QFont fFont = QFont(QStringLiteral("Roboto"), 12);
};

// Hover and checked switch plain and accent buttons to the Highlighted group, and clearing
// State_Enabled switches them to Disabled. Tab buttons stay Normal under the pointer. Text-only
// and link buttons paint no bevel at all. Each cap style leaves clear only the corners on its
// capped sides.
TEST_F(KestoStyleHelperButtonTest, ShapeFollowsButtonStyleAndState) {
  const QStyle::State on = QStyle::State_Enabled;
  const struct {
    B::ButtonStyle style;
    QStyle::State state;
    bool drawn;
    P::PaletteGroup group;
    P::PaletteRole role;
    bool leftRound, rightRound;  // top-left and top-right corner pixels left clear
  } cases[] = {
      {B::LeftAndRightCapButtonStyle, on, true, P::Normal, P::ButtonBackground, true, true},
      {B::LeftAndRightCapButtonStyle, on | QStyle::State_MouseOver, true, P::Highlighted, P::ButtonBackground, true,
       true},
      {B::LeftAndRightCapButtonStyle, on | QStyle::State_On, true, P::Highlighted, P::ButtonBackground, true, true},
      {B::LeftAndRightCapButtonStyle, QStyle::State_None, true, P::Disabled, P::ButtonBackground, true, true},
      {B::LeftCapButtonStyle, on, true, P::Normal, P::ButtonBackground, true, false},
      {B::RightCapButtonStyle, on, true, P::Normal, P::ButtonBackground, false, true},
      {B::NoCapButtonStyle, on, true, P::Normal, P::ButtonBackground, false, false},
      {B::LeftAndRightCapButtonAccentStyle, on, true, P::Normal, P::AccentButtonBackground, true, true},
      {B::LeftAndRightCapButtonAccentStyle, on | QStyle::State_MouseOver, true, P::Highlighted,
       P::AccentButtonBackground, true, true},
      {B::LeftAndRightCapTabButtonStyle, on, true, P::Normal, P::TabButtonBackground, true, true},
      {B::LeftAndRightCapTabButtonStyle, on | QStyle::State_MouseOver, true, P::Normal, P::TabButtonBackground, true,
       true},
      {B::LeftCapTabButtonStyle, on, true, P::Normal, P::TabButtonBackground, true, false},
      {B::RightCapTabButtonStyle, on, true, P::Normal, P::TabButtonBackground, false, true},
      {B::NoCapTabButtonStyle, on, true, P::Normal, P::TabButtonBackground, false, false},
      {B::TextOnlyStyle, on, false, P::Normal, P::ButtonBackground, true, true},
      {B::LinkButtonStyle, on | QStyle::State_MouseOver, false, P::Normal, P::ButtonBackground, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int(c.style) << " state " << int(c.state));
    const QImage image = Draw(QStyle::CE_PushButtonBevel, Option(c.style, c.state));
    // An undrawn style must leave the whole canvas transparent. The corner columns of those rows
    // are never checked.
    if (!c.drawn) {
      EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(image, image.rect()));
      continue;
    }
    // (40, 12) is the centre of the 80 by 24 button.
    EXPECT_TRUE(ShowsColor(image, 40, 12, Role(c.group, c.role)));
    EXPECT_EQ(Transparent(image, 0, 0), c.leftRound);
    EXPECT_EQ(Transparent(image, 79, 0), c.rightRound);
  }
  // The states are told apart by colour at all.
  EXPECT_NE(Role(P::Normal, P::ButtonBackground), Role(P::Disabled, P::ButtonBackground));
}

// A checked tab draws its own unchecked shape first and then the highlighted tab shape over it.
TEST_F(KestoStyleHelperButtonTest, CheckedTabShowsItsUncheckedShapeUnderTheHighlightedTab) {
  const QImage image =
      Draw(QStyle::CE_PushButtonBevel, Option(B::LeftCapTabButtonStyle, QStyle::State_Enabled | QStyle::State_On));
  EXPECT_TRUE(ShowsColor(image, 40, 12, Role(P::Highlighted, P::TabButtonBackground)));
  EXPECT_TRUE(Transparent(image, 0, 0));  // rounded in both layers
  // The highlighted tab rounds its top-right corner, where the left-capped layer shows through.
  EXPECT_TRUE(ShowsColor(image, 79, 0, Role(P::Normal, P::TabButtonBackground)));
  // The bottom-right pixel is in the highlighted colour. Tab shapes round only their top corners,
  // so the top layer covers this pixel.
  EXPECT_TRUE(ShowsColor(image, 79, 23, Role(P::Highlighted, P::TabButtonBackground)));
}

TEST_F(KestoStyleHelperButtonTest, LabelIsDrawnInTheThemeTextColourAndLinkButtonsOnlyDrawTheLabel) {
  const struct {
    B::ButtonStyle style;
    QStyle::State state;
    P::PaletteGroup group;
    P::PaletteRole role;
  } cases[] = {
      {B::LeftAndRightCapButtonStyle, QStyle::State_Enabled, P::Normal, P::ButtonText},
      {B::LeftAndRightCapButtonAccentStyle, QStyle::State_Enabled, P::Normal, P::AccentButtonText},
      {B::NoCapTabButtonStyle, QStyle::State_Enabled | QStyle::State_On, P::Highlighted, P::TabButtonText},
      {B::LinkButtonStyle, QStyle::State_Enabled, P::Normal, P::ButtonText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.style));
    KestoStyleOptionButton option = Option(c.style, c.state);
    // Wide glyphs give the label enough ink to reach the middle band that is checked below.
    option.text = QStringLiteral("MMMM");
    const QImage image = Draw(QStyle::CE_PushButton, option);
    // The band from x 12 to 67 lies between the 12-pixel rounded ends.
    EXPECT_TRUE(VelmWidgetsTest::AreaHasRgb(image, QRect(12, 0, 56, 24), Role(c.group, c.role)));
    if (c.style == B::LinkButtonStyle) {
      // Near the top-left corner nothing is painted, because the link style draws no bevel behind
      // its label.
      EXPECT_TRUE(Transparent(image, 2, 2));
    }
  }
}

// A plain QStyleOptionButton still gets the default capsule in the Normal background. A frame
// option passed for CE_PushButton is not drawn as a button, so the theme colour does not show at
// the centre.
TEST_F(KestoStyleHelperButtonTest, PlainQtOptionsGetTheDefaultShapeAndOtherOptionsGoToFusion) {
  QStyleOptionButton plain;
  plain.rect = kRect;
  plain.state = QStyle::State_Enabled;
  const QImage image = Draw(QStyle::CE_PushButton, plain);
  EXPECT_TRUE(ShowsColor(image, 40, 12, Role(P::Normal, P::ButtonBackground)));
  EXPECT_TRUE(Transparent(image, 0, 0));

  QStyleOptionFrame wrong;
  wrong.rect = kRect;
  wrong.state = QStyle::State_Enabled;
  EXPECT_FALSE(ShowsColor(Draw(QStyle::CE_PushButton, wrong), 40, 12, Role(P::Normal, P::ButtonBackground)));
}

// None of the four sub-elements insets the option rectangle for padding or caps.
TEST_F(KestoStyleHelperButtonTest, SubElementsAreTheWholeRectangle) {
  const KestoStyleOptionButton option = Option(B::LeftAndRightCapButtonStyle, QStyle::State_Enabled);
  for (const QStyle::SubElement element : {QStyle::SE_PushButtonContents, QStyle::SE_PushButtonFocusRect,
                                           QStyle::SE_PushButtonLayoutItem, QStyle::SE_PushButtonBevel})
    EXPECT_EQ(fStyle->subElementRect(element, &option), kRect) << int(element);
}

// Each width is the label plus 4, plus 4 padding on each side, plus the extra width of each capped
// end. For a full capsule that is text + 8 + 2 × (12 − 4). A 5-pixel tab end adds 5 − 4 = 1 per
// side. With an icon the width is icon 16 + 1 + label + 8, and the height uses the taller of icon
// and text.
TEST_F(KestoStyleHelperButtonTest, SizeIsTheLabelPlusPaddingAndRoundedEnds) {
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::red);
  const QString text = QStringLiteral("Install");
  const QSize textSize = QFontMetrics(fFont).size(0, text) + QSize(4, 0);
  const int height = std::max(16, textSize.height()) + 8;  // padding 4 above and below
  const struct {
    B::ButtonStyle style;
    bool icon;
    QSize expected;
  } cases[] = {
      // A 24-pixel-high capsule has radius 12: 12 - 4 more on each side than the padding.
      {B::LeftAndRightCapButtonStyle, false, QSize(textSize.width() + 8 + 16, textSize.height() + 8)},
      {B::LeftCapButtonStyle, false, QSize(textSize.width() + 8 + 8, textSize.height() + 8)},
      {B::NoCapButtonStyle, false, QSize(textSize.width() + 8, textSize.height() + 8)},
      {B::TextOnlyStyle, false, QSize(textSize.width(), textSize.height() + 8)},
      // Tab buttons round their top corners by 5.
      {B::LeftAndRightCapTabButtonStyle, false, QSize(textSize.width() + 8 + 2, textSize.height() + 8)},
      {B::NoCapButtonStyle, true, QSize(16 + 1 + textSize.width() + 8, height)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.style) << (c.icon ? " with icon" : ""));
    KestoStyleOptionButton option = Option(c.style, QStyle::State_Enabled);
    option.text = text;
    if (c.icon) {
      option.icon = QIcon(pixmap);
      option.iconSize = QSize(16, 16);
    }
    // The contents size passed in is ignored: the result depends only on the option's text, icon
    // and style.
    EXPECT_EQ(fStyle->sizeFromContents(QStyle::CT_PushButton, &option, QSize(1, 1)), c.expected);
  }
}

// The shape helpers are called directly on a 100 by 40 canvas with an 80 by 24 option and a
// 2-pixel antialiased pen. Nothing may spill into columns 80 and up or rows 24 and up. The blue
// centre shows the shapes fill with the painter's own brush.
TEST_F(KestoStyleHelperButtonTest, PathShapesStayInsideTheRectangle) {
  const KestoStyle& style = *fStyle;
  const KestoStyleHelperButton helper(&style, style.theme());
  const KestoStyleOptionButton capsule = Option(B::LeftAndRightCapButtonStyle, QStyle::State_Enabled);
  const KestoStyleOptionButton tab = Option(B::LeftAndRightCapTabButtonStyle, QStyle::State_Enabled);
  const auto draw = [&](const KestoStyleOptionButton& option, bool tabShape) {
    return Render(QSize(100, 40), QRect(0, 0, 100, 40), [&](QPainter* p) {
      p->setRenderHint(QPainter::Antialiasing, true);
      p->setPen(QPen(Qt::black, 2.0));
      p->setBrush(Qt::blue);
      if (tabShape)
        helper.drawTabButtonShape(&option, p, nullptr);
      else
        helper.drawNormalButtonShape(&option, p, nullptr);
    });
  };
  const QImage capsuleImage = draw(capsule, false);
  const QImage tabImage = draw(tab, true);
  for (const QImage* image : {&capsuleImage, &tabImage}) {
    EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(*image, QRect(80, 0, 20, 40)));
    EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(*image, QRect(0, 24, 100, 16)));
    EXPECT_TRUE(ShowsColor(*image, 40, 12, QColor(Qt::blue)));
    EXPECT_TRUE(Transparent(*image, 0, 0));
  }
  // The last pixel row at x 0 tells the shapes apart: the capsule is rounded there, the tab's
  // bottom edge is straight.
  EXPECT_TRUE(Transparent(capsuleImage, 0, 23));  // capsule: round at the bottom too
  EXPECT_FALSE(Transparent(tabImage, 0, 23));     // tab: straight bottom
}

}  // namespace
}  // namespace kesto_style_helper_button_tests
