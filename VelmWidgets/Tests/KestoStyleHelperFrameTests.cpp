// Frames and panes: corner shapes, frame backgrounds by state, frame lines and menu
// separators, and the pane styles by part and pane state.
#include "KestoStyleHelperFrame.h"

#include <QFrame>
#include <QMenu>

#include "KestoStyleOptionFrame.h"
#include "KestoStyleOptionFramePane.h"
#include "KestoStyleOptionMenuItem.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_frame_tests {
namespace {

using VelmWidgetsTest::AreaHasRgb;
using VelmWidgetsTest::AreaTransparent;
using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;
using F = KestoFrame;
using FP = KestoFramePane;
using P = KestoPalette;

// A 40 by 20 rectangle: half the height is 10, which is where the default radius is clamped in the
// corner test.
const QRect kRect(0, 0, 40, 20);

// Primitive draws through PE_Frame and Shaped through CE_ShapedFrame, each on a canvas the size of
// kRect.
class KestoStyleHelperFrameTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  QImage Primitive(const QStyleOption& option) const {
    return Render(kRect.size(), kRect, [&](QPainter* p) { fStyle->drawPrimitive(QStyle::PE_Frame, &option, p); });
  }
  QImage Shaped(const QStyleOption& option) const {
    return Render(kRect.size(), kRect, [&](QPainter* p) { fStyle->drawControl(QStyle::CE_ShapedFrame, &option, p); });
  }
};

// Only pairs of sides and the full shape round their corners. A single-corner flag such as
// top-left still fills a plain rectangle, so all four corner pixels are painted.
TEST_F(KestoStyleHelperFrameTest, CornerShapesRoundTheirCornersOnly) {
  const struct {
    F::CornerShapes shapes;
    bool topLeft, topRight, bottomLeft, bottomRight;  // rounded (clear) corners
  } cases[] = {
      {F::CornerShapeNone, false, false, false, false},
      {F::CornerShapeRoundTopLeft, false, false, false, false},  // single corners fill a plain rectangle
      {F::CornerShapeRoundBottomRight, false, false, false, false},
      {F::CornerShapeRoundTop, true, true, false, false},
      {F::CornerShapeRoundLeft, true, false, true, false},
      {F::CornerShapeRoundRight, false, true, false, true},
      {F::CornerShapeRoundBottom, false, false, true, true},
      {F::CornerShapeRoundFull, true, true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.shapes));
    KestoStyleOptionFrame option;
    option.rect = kRect;
    option.state = QStyle::State_Enabled;
    option.cornerShapes = c.shapes;
    const QImage image = Primitive(option);
    EXPECT_TRUE(ShowsColor(image, 20, 10, Role(P::Normal, P::FrameBackground)));
    EXPECT_EQ(Transparent(image, 0, 0), c.topLeft);
    EXPECT_EQ(Transparent(image, 39, 0), c.topRight);
    EXPECT_EQ(Transparent(image, 0, 19), c.bottomLeft);
    EXPECT_EQ(Transparent(image, 39, 19), c.bottomRight);
  }
  // The default radius is clamped to half the height: full half-circle ends.
  KestoStyleOptionFrame full;
  full.rect = kRect;
  full.state = QStyle::State_Enabled;
  full.cornerShapes = F::CornerShapeRoundFull;
  EXPECT_TRUE(Transparent(Primitive(full), 1, 1));
  // At the clamped radius of 10, pixel (1, 1) lies outside the arc. At radius 3 the arc is small
  // enough to leave (1, 1) inside the fill.
  full.cornerRadius = 3;
  EXPECT_FALSE(Transparent(Primitive(full), 1, 1));
}

// Raised and sunken frames have their own background roles. The overlay flag replaces both with
// FrameOverlayBackground. A frame without State_Enabled keeps its role but switches to the
// Disabled group.
TEST_F(KestoStyleHelperFrameTest, BackgroundFollowsOverlayRaisedSunkenAndEnabled) {
  const struct {
    QStyle::State state;
    bool overlay;
    P::PaletteGroup group;
    P::PaletteRole role;
  } cases[] = {
      {QStyle::State_Enabled, false, P::Normal, P::FrameBackground},
      {QStyle::State_Enabled | QStyle::State_Raised, false, P::Normal, P::FrameRaisedBackground},
      {QStyle::State_Enabled | QStyle::State_Sunken, false, P::Normal, P::FrameSunkenBackground},
      {QStyle::State_Enabled | QStyle::State_Raised, true, P::Normal, P::FrameOverlayBackground},
      {QStyle::State_Enabled | QStyle::State_Sunken, true, P::Normal, P::FrameOverlayBackground},
      {QStyle::State_Raised, false, P::Disabled, P::FrameRaisedBackground},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.state) << (c.overlay ? " overlay" : ""));
    KestoStyleOptionFrame option;
    option.rect = kRect;
    option.state = c.state;
    option.hudOverlay = c.overlay;
    EXPECT_TRUE(ShowsColor(Primitive(option), 20, 10, Role(c.group, c.role)));
  }
  // A plain Qt frame option is filled too, as the style's own with default fields.
  QStyleOptionFrame plain;
  plain.rect = kRect;
  plain.state = QStyle::State_Enabled;
  // Pixel (0, 0) is checked: a plain option fills the square corner as well.
  EXPECT_TRUE(ShowsColor(Primitive(plain), 0, 0, Role(P::Normal, P::FrameBackground)));
}

TEST_F(KestoStyleHelperFrameTest, FrameShapesDrawLinesOutlinesOrFills) {
  const QColor line = Role(P::Normal, P::FrameLine);
  KestoStyleOptionFrame option;
  option.rect = kRect;
  option.state = QStyle::State_Enabled;
  // A line width of 0 still draws lines, so the width of the lines does not come from lineWidth.
  option.lineWidth = 0;

  option.frameShape = QFrame::HLine;
  QImage image = Shaped(option);
  // An HLine runs along rows 9 and 10, the middle of the 20-pixel height, from column 0 to column
  // 39. Rows 0 to 7 and 12 to 19 stay clear.
  EXPECT_TRUE(AreaHasRgb(image, QRect(0, 9, 40, 2), line));
  EXPECT_TRUE(AreaHasRgb(image, QRect(0, 9, 1, 2), line));  // from the first column
  EXPECT_TRUE(AreaHasRgb(image, QRect(39, 9, 1, 2), line));  // to the last
  EXPECT_TRUE(AreaTransparent(image, QRect(0, 0, 40, 8)));
  EXPECT_TRUE(AreaTransparent(image, QRect(0, 12, 40, 8)));

  option.frameShape = QFrame::VLine;
  image = Shaped(option);
  // A VLine runs down columns 19 and 20 from the top row to the bottom row.
  EXPECT_TRUE(AreaHasRgb(image, QRect(19, 0, 2, 1), line));
  EXPECT_TRUE(AreaHasRgb(image, QRect(19, 19, 2, 1), line));
  EXPECT_TRUE(AreaTransparent(image, QRect(0, 0, 18, 20)));

  option.frameShape = QFrame::Box;
  image = Shaped(option);
  // A Box outlines the edges and leaves the inside from (2, 2) to (37, 17) unpainted.
  EXPECT_TRUE(AreaHasRgb(image, QRect(0, 5, 1, 10), line));
  EXPECT_TRUE(AreaHasRgb(image, QRect(10, 0, 20, 1), line));
  EXPECT_TRUE(AreaTransparent(image, QRect(2, 2, 36, 16)));

  // The three panel shapes fill the frame rather than outlining it. NoFrame paints nothing.
  for (const QFrame::Shape filled : {QFrame::Panel, QFrame::WinPanel, QFrame::StyledPanel}) {
    option.frameShape = filled;
    EXPECT_TRUE(ShowsColor(Shaped(option), 20, 10, Role(P::Normal, P::FrameBackground))) << int(filled);
  }
  option.frameShape = QFrame::NoFrame;
  EXPECT_TRUE(AreaTransparent(Shaped(option), kRect));
}

TEST_F(KestoStyleHelperFrameTest, MenuSeparatorIsAOnePixelFrameLine) {
  QMenu menu;
  QStyleOptionMenuItem item;
  item.initFrom(&menu);
  item.rect = QRect(0, 0, 40, 9);
  item.menuItemType = QStyleOptionMenuItem::Separator;
  const QImage image = Render(QSize(40, 9), item.rect, [&](QPainter* p) {
    fStyle->drawControl(QStyle::CE_MenuItem, &item, p, &menu);
  });
  // The separator counts as a single line only if exactly one of the 9 rows carries the frame-line
  // colour. It is the middle row, 4, and it reaches both end columns.
  int rows = 0;
  for (int y = 0; y < 9; ++y)
    if (AreaHasRgb(image, QRect(0, y, 40, 1), Role(P::Normal, P::FrameLine))) ++rows;
  EXPECT_EQ(rows, 1);
  EXPECT_TRUE(AreaHasRgb(image, QRect(0, 4, 1, 1), Role(P::Normal, P::FrameLine)));
  EXPECT_TRUE(AreaHasRgb(image, QRect(39, 4, 1, 1), Role(P::Normal, P::FrameLine)));
}

// Each row gives the expected look. The standard expanded container fills with both ends rounded,
// its header rounds only the top and its body only the bottom. Collapsed panes draw a bottom line,
// except one followed by an expanded pane, which draws nothing. List panes fill square when
// selected. Sub-panes draw a bottom line unless they are the last pane. Bodies draw nothing unless
// the pane is expanded or selected.
TEST_F(KestoStyleHelperFrameTest, PanesByStylePartAndState) {
  enum Look { Nothing, BottomLine, Fill };
  const struct {
    const char* name;
    FP::PaneStyle style;
    FP::PanePart part;
    FP::PaneStates states;
    Look look;
    bool topRound, bottomRound;
  } cases[] = {
      {"standard expanded container", FP::PaneStyleStandard, FP::PanePartContainer, FP::PaneStateExpanded, Fill, true,
       true},
      {"standard expanded header", FP::PaneStyleStandard, FP::PanePartHeader, FP::PaneStateExpanded, Fill, true, false},
      {"standard expanded body", FP::PaneStyleStandard, FP::PanePartBody, FP::PaneStateExpanded, Fill, false, true},
      {"standard collapsed container", FP::PaneStyleStandard, FP::PanePartContainer, {}, BottomLine, false, false},
      {"standard collapsed header", FP::PaneStyleStandard, FP::PanePartHeader, {}, BottomLine, false, false},
      {"standard collapsed before an expanded pane", FP::PaneStyleStandard, FP::PanePartContainer,
       FP::PaneStateExpandedAfter, Nothing, false, false},
      {"standard collapsed body", FP::PaneStyleStandard, FP::PanePartBody, {}, Nothing, false, false},
      {"standard no part", FP::PaneStyleStandard, FP::PanePartNone, FP::PaneStateExpanded, Nothing, false, false},
      {"list selected container", FP::PaneStyleList, FP::PanePartContainer, FP::PaneStateSelected, Fill, false, false},
      {"list selected body", FP::PaneStyleList, FP::PanePartBody, FP::PaneStateSelected, Fill, false, false},
      {"list container", FP::PaneStyleList, FP::PanePartHeader, {}, BottomLine, false, false},
      {"list body", FP::PaneStyleList, FP::PanePartBody, {}, Nothing, false, false},
      {"sub-pane container", FP::PaneStyleSubPane, FP::PanePartContainer, FP::PaneStateExpanded, BottomLine, false,
       false},
      {"sub-pane header", FP::PaneStyleSubPane, FP::PanePartHeader, {}, BottomLine, false, false},
      {"last sub-pane", FP::PaneStyleSubPane, FP::PanePartContainer, FP::PaneStateLastPane, Nothing, false, false},
      {"sub-pane body", FP::PaneStyleSubPane, FP::PanePartBody, {}, Nothing, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoStyleOptionFramePane option;
    option.rect = kRect;
    option.state = QStyle::State_Enabled;
    option.paneStyle = c.style;
    option.panePart = c.part;
    option.paneState = c.states;
    const QImage image = Shaped(option);
    switch (c.look) {
      case Nothing: EXPECT_TRUE(AreaTransparent(image, kRect)); break;
      // The line must fall within the bottom three rows, 17 to 19, with a colour tolerance of 12.
      // Everything above it must stay clear.
      case BottomLine:
        EXPECT_TRUE(AreaTransparent(image, QRect(0, 0, 40, 17)));
        EXPECT_TRUE(AreaHasRgb(image, QRect(0, 17, 40, 3), Role(P::Normal, P::PaneLine), 12));
        break;
      case Fill:
        EXPECT_TRUE(ShowsColor(image, 20, 10, Role(P::Normal, P::PaneBackground)));
        // The top-left and bottom-right pixels show which ends of a filled part are rounded.
        EXPECT_EQ(Transparent(image, 0, 0), c.topRound);
        EXPECT_EQ(Transparent(image, 39, 19), c.bottomRound);
        break;
    }
  }
}

// A selected list pane with the standard border fills in the Highlighted group. The second check
// makes sure the theme gives that group a different colour from Normal.
TEST_F(KestoStyleHelperFrameTest, SelectedBorderedPaneIsHighlighted) {
  KestoStyleOptionFramePane option;
  option.rect = kRect;
  option.state = QStyle::State_Enabled;
  option.paneStyle = FP::PaneStyleList;
  option.paneBorderStyle = FP::PaneBorderStyleStandard;
  option.paneState = FP::PaneStateSelected;
  EXPECT_TRUE(ShowsColor(Shaped(option), 20, 10, Role(P::Highlighted, P::PaneBackground)));
  EXPECT_NE(Role(P::Highlighted, P::PaneBackground), Role(P::Normal, P::PaneBackground));
}

}  // namespace
}  // namespace kesto_style_helper_frame_tests
