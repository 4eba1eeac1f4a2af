// Tool buttons: background styles in their states, the checked icon's highlight, the empty
// button's rounded square, the geometry and the size rules.
#include "KestoStyleHelperToolButton.h"

#include <QFontMetrics>
#include <QPixmap>
#include <QToolButton>

#include "KestoStyleOptionToolButton.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_tool_button_tests {
namespace {

using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;
using P = KestoPalette;
using T = KestoToolButton;

// Every option and image in this file uses this rectangle: 60 by 24. The centre sample is
// therefore (30,12) and the far corner pixel is (59,23), which are the points the tests read.
const QRect kRect(0, 0, 60, 24);

// The fixture draws one tool-button option at a time through fStyle into a transparent image of
// kRect's size. SetUp runs the base setup first, then makes a solid red 16x16 icon, so tests can
// find the icon's pixels by that colour.
class KestoStyleHelperToolButtonTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  void SetUp() override {
    StylePainterTest::SetUp();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    fIcon = QIcon(pixmap);
  }
  // Builds an option covering kRect that asks only for the button sub-control, icon-only with no
  // arrow. Tests vary just the background style and state, then set anything else they need.
  KestoStyleOptionToolButton Option(T::BackgroundStyle background, QStyle::State state) const {
    KestoStyleOptionToolButton option;
    option.rect = kRect;
    option.state = state;
    option.backgroundStyle = background;
    option.subControls = QStyle::SC_ToolButton;
    option.toolButtonStyle = Qt::ToolButtonIconOnly;
    option.arrowType = Qt::NoArrow;
    // Metrics and font both come from fFont, so the style's size computation measures text with
    // the same font the size test measures with.
    option.fontMetrics = QFontMetrics(fFont);
    option.font = fFont;
    return option;
  }
  // Paints the panel primitive alone, so backgrounds can be checked without an icon or text drawn
  // over them.
  QImage Panel(const KestoStyleOptionToolButton& option) const {
    return Render(kRect.size(), kRect,
                  [&](QPainter* p) { fStyle->drawPrimitive(QStyle::PE_PanelButtonTool, &option, p); });
  }
  // Paints the whole complex control, as a widget would: the panel and then the icon or the empty
  // button's shape.
  QImage Whole(const KestoStyleOptionToolButton& option) const {
    return Render(kRect.size(), kRect,
                  [&](QPainter* p) { fStyle->drawComplexControl(QStyle::CC_ToolButton, &option, p); });
  }
  QIcon fIcon;
  QFont fFont = QFont(QStringLiteral("Roboto"), 12);
};

// Each row pairs a background style and state with whether anything is painted and which palette
// group and role the centre must show. Hover and checked both pick the highlighted group. A state
// without State_Enabled picks the disabled group. Plain tool-button and no-frame combo backgrounds
// paint nothing.
TEST_F(KestoStyleHelperToolButtonTest, BackgroundStylesFillInTheirStateColours) {
  const QStyle::State on = QStyle::State_Enabled;
  const struct {
    T::BackgroundStyle background;
    QStyle::State state;
    bool drawn;
    P::PaletteGroup group;
    P::PaletteRole role;
  } cases[] = {
      {T::BackgroundStyleToolButton, on, false, P::Normal, P::ButtonBackground},
      {T::BackgroundStyleComboBoxNone, on, false, P::Normal, P::ButtonBackground},
      {T::BackgroundStyleButton, on, true, P::Normal, P::ButtonBackground},
      {T::BackgroundStyleButton, on | QStyle::State_MouseOver, true, P::Highlighted, P::ButtonBackground},
      {T::BackgroundStyleButton, on | QStyle::State_On, true, P::Highlighted, P::ButtonBackground},
      {T::BackgroundStyleButton, QStyle::State_None, true, P::Disabled, P::ButtonBackground},
      {T::BackgroundStyleAccentButton, on, true, P::Normal, P::AccentButtonBackground},
      {T::BackgroundStyleAlternateButton, on, true, P::Normal, P::AlternateButtonBackground},
      {T::BackgroundStyleComboBoxStandard, on, true, P::Normal, P::ComboBoxBackground},
      {T::BackgroundStyleTobButton, on | QStyle::State_MouseOver, true, P::Highlighted, P::TobButtonBackground},
  };
  for (const auto& c : cases) {
    // Enums are printed as ints so a failing row can be told apart from the others.
    SCOPED_TRACE(testing::Message() << "background " << int(c.background) << " state " << int(c.state));
    const QImage image = Panel(Option(c.background, c.state));
    // An undrawn style must leave every pixel transparent, not just the sampled centre.
    if (!c.drawn) {
      EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(image, image.rect()));
      continue;
    }
    EXPECT_TRUE(ShowsColor(image, 30, 12, Role(c.group, c.role)));
    EXPECT_TRUE(Transparent(image, 0, 0));  // capsule ends
    // Opposite corners are both checked, so a fill reaching either end of the 60-wide rectangle
    // fails.
    EXPECT_TRUE(Transparent(image, 59, 23));
  }
}

// A checked ToolButton-style background with an icon gets a highlighted fill behind the icon. The
// panel draws nothing for IconOnOffStyle, or when the button is unchecked.
TEST_F(KestoStyleHelperToolButtonTest, CheckedIconButtonHighlightsBehindTheIcon) {
  KestoStyleOptionToolButton option = Option(T::BackgroundStyleToolButton, QStyle::State_Enabled | QStyle::State_On);
  option.icon = fIcon;
  option.iconSize = QSize(16, 16);
  const QColor highlight = Role(P::Highlighted, P::ToolButtonIconBackground);
  EXPECT_TRUE(ShowsColor(Panel(option), 30, 12, highlight));
  // A corner alpha under 64 means the corner pixel is at most partly covered, so the fill is
  // rounded rather than square.
  EXPECT_LT(qAlpha(Panel(option).pixel(0, 0)), 64);  // radius 3

  // The state is still checked here, so the empty image comes from the button style alone.
  option.buttonStyle = T::IconOnOffStyle;
  EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(Panel(option), kRect));
  option.buttonStyle = T::IconStyle;
  // Back to IconStyle but unchecked, which shows the highlight depends on State_On.
  option.state &= ~QStyle::State_On;
  EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(Panel(option), kRect));

  // The whole control: highlight, then the icon over its centre.
  option.state |= QStyle::State_On;
  // If centred, the 16-pixel icon spans x 22 to 37 of the 60-pixel width. The red sample at x 30
  // falls on it, while x 4 lies outside it and still shows the highlight.
  const QImage whole = Whole(option);
  EXPECT_TRUE(ShowsColor(whole, 30, 12, QColor(Qt::red)));
  EXPECT_TRUE(ShowsColor(whole, 4, 12, highlight));
}

// With no icon, the whole control is an outline only, leaving the centre transparent. Checked, it
// becomes a filled rounded square in the highlighted icon-background colour.
TEST_F(KestoStyleHelperToolButtonTest, EmptyButtonIsAnOutlinedRoundedSquareFilledWhenChecked) {
  KestoStyleOptionToolButton option = Option(T::BackgroundStyleToolButton, QStyle::State_Enabled);
  const QImage outlined = Whole(option);
  EXPECT_TRUE(Transparent(outlined, 30, 12));
  // QRect(0, 8, 2, 8) is the two leftmost columns over rows 8 to 15, the straight middle part of
  // the outline's left side.
  EXPECT_TRUE(VelmWidgetsTest::AreaHasRgb(outlined, QRect(0, 8, 2, 8), Role(P::Normal, P::ToolButtonIconBackground)));

  option.state |= QStyle::State_On;
  const QImage filled = Whole(option);
  EXPECT_TRUE(ShowsColor(filled, 30, 12, Role(P::Highlighted, P::ToolButtonIconBackground)));
  EXPECT_LT(qAlpha(filled.pixel(0, 0)), 64);  // radius 3

  // Nothing at all unless the button sub-control is asked for.
  option.subControls = QStyle::SC_ToolButtonMenu;
  // With only the menu sub-control requested, even the outline is left out.
  EXPECT_TRUE(VelmWidgetsTest::AreaTransparent(Whole(option), kRect));
}

// Both the button and the menu sub-control report the whole option rectangle, so no separate area
// is set aside for a menu part.
TEST_F(KestoStyleHelperToolButtonTest, SubControlsAreTheWholeRectangle) {
  const KestoStyleOptionToolButton option = Option(T::BackgroundStyleButton, QStyle::State_Enabled);
  for (const QStyle::SubControl control : {QStyle::SC_ToolButton, QStyle::SC_ToolButtonMenu})
    EXPECT_EQ(fStyle->subControlRect(QStyle::CC_ToolButton, &option, control), kRect) << int(control);
}

TEST_F(KestoStyleHelperToolButtonTest, SizeIsTheLabelPlusPaddingAndNeverNarrowerThanTall) {
  const QString text = QStringLiteral("Apply");
  // The font-metrics size of "Apply" plus 4 pixels of width; the text rows below build their
  // expected sizes from it.
  const QSize textSize = QFontMetrics(fFont).size(0, text) + QSize(4, 0);
  // Worked rows: growing adds 4 to the 16x16 icon, giving 20x20. A 10x20 icon is widened to 20x20,
  // so width never drops below height. Button padding of 4 all round makes 24x24. Text beside icon
  // is 16 icon + 1 gap + text width + 8 padding + 16 for the ends (12 - 4 on each side), with a
  // height of the larger of 16 and the text height, plus 8. Text only is widened to at least its
  // height.
  const struct {
    const char* name;
    T::BackgroundStyle background;
    Qt::ToolButtonStyle buttonStyle;
    QSize iconSize;
    bool grow;
    QSize expected;
  } cases[] = {
      {"icon only", T::BackgroundStyleToolButton, Qt::ToolButtonIconOnly, QSize(16, 16), false, QSize(16, 16)},
      {"grown icon", T::BackgroundStyleToolButton, Qt::ToolButtonIconOnly, QSize(16, 16), true, QSize(20, 20)},
      {"tall icon made square", T::BackgroundStyleToolButton, Qt::ToolButtonIconOnly, QSize(10, 20), false,
       QSize(20, 20)},
      // Button padding 4 all round; icon-only ignores the rounded ends.
      {"icon only on a button", T::BackgroundStyleButton, Qt::ToolButtonIconOnly, QSize(16, 16), false,
       QSize(24, 24)},
      // Radius 12 of the 24-high rectangle: 12 - 4 more on each side.
      {"text beside icon on a button", T::BackgroundStyleButton, Qt::ToolButtonTextBesideIcon, QSize(16, 16), false,
       QSize(16 + 1 + textSize.width() + 8 + 16, std::max(16, textSize.height()) + 8)},
      {"text only", T::BackgroundStyleToolButton, Qt::ToolButtonTextOnly, QSize(16, 16), false,
       QSize(std::max(textSize.width(), textSize.height()), textSize.height())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoStyleOptionToolButton option = Option(c.background, QStyle::State_Enabled);
    option.icon = fIcon;
    option.iconSize = c.iconSize;
    option.text = text;
    option.toolButtonStyle = c.buttonStyle;
    option.growIconOnHover = c.grow;
    // The contents size passed in is 1x1 and the expected sizes ignore it, so the size must be
    // built from the option itself.
    EXPECT_EQ(fStyle->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(1, 1)), c.expected);
  }
}

// A plain Qt tool button with only an icon: no arrow is added to its size.
class PlainToolButton : public QToolButton {
 public:
  // Exposes the protected initStyleOption, so the test gets the option a real QToolButton fills: a
  // plain QStyleOptionToolButton, not the extended one.
  QStyleOptionToolButton option() {
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return option;
  }
};

// The style also takes a plain Qt option; with an icon only and no menu, the expected size is just
// the 16x16 icon.
TEST_F(KestoStyleHelperToolButtonTest, PlainToolButtonIsAsLargeAsItsIcon) {
  PlainToolButton button;
  button.setIcon(fIcon);
  button.setIconSize(QSize(16, 16));
  const QStyleOptionToolButton option = button.option();
  EXPECT_EQ(fStyle->sizeFromContents(QStyle::CT_ToolButton, &option, QSize(1, 1)), QSize(16, 16));
}

}  // namespace
}  // namespace kesto_style_helper_tool_button_tests
