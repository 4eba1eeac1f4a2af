// Tab-bar tabs: the rounded background by state, the label in the tab's text colour, the
// geometry and the size.
#include "KestoStyleHelperTab.h"

#include <QFontMetrics>

#include "KestoStyleOptionTab.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_tab_tests {
namespace {

using VelmWidgetsTest::AreaHasRgb;
using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;
using P = KestoPalette;

// The option rectangle and the canvas both use this 80 x 24 area, so pixel coordinates are tab
// coordinates.
const QRect kRect(0, 0, 80, 24);

class KestoStyleHelperTabTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  // The font metrics come from fFont, the same font Draw sets on the painter, so measured and
  // drawn text agree.
  KestoStyleOptionTab Option(QStyle::State state) const {
    KestoStyleOptionTab option;
    option.rect = kRect;
    option.state = state;
    option.fontMetrics = QFontMetrics(fFont);
    return option;
  }
  QImage Draw(QStyle::ControlElement element, const QStyleOption& option) const {
    return Render(kRect.size(), kRect, [&](QPainter* p) {
      p->setFont(fFont);
      fStyle->drawControl(element, &option, p);
    });
  }
  QFont fFont = QFont(QStringLiteral("Roboto"), 12);
};

// Selected with Enabled selects Highlighted, but Selected without Enabled selects Disabled. Every
// corner pixel stays transparent because the shape is rounded.
TEST_F(KestoStyleHelperTabTest, ShapeByState) {
  const struct {
    QStyle::State state;
    P::PaletteGroup group;
  } cases[] = {
      {QStyle::State_Enabled, P::Normal},
      {QStyle::State_Enabled | QStyle::State_Selected, P::Highlighted},
      {QStyle::State_Selected, P::Disabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.state));
    const QImage image = Draw(QStyle::CE_TabBarTabShape, Option(c.state));
    EXPECT_TRUE(ShowsColor(image, 40, 12, Role(c.group, P::TabBarBackground)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(79, 0), QPoint(0, 23), QPoint(79, 23)})
      EXPECT_TRUE(Transparent(image, corner.x(), corner.y()));
  }
  // This guards the table: if the two colours matched, the first two rows could not differ.
  EXPECT_NE(Role(P::Normal, P::TabBarBackground), Role(P::Highlighted, P::TabBarBackground));
}

TEST_F(KestoStyleHelperTabTest, LabelIsDrawnInTheTabTextColourOverTheShape) {
  const struct {
    QStyle::State state;
    P::PaletteGroup group;
  } cases[] = {
      {QStyle::State_Enabled, P::Normal},
      {QStyle::State_Enabled | QStyle::State_Selected, P::Highlighted},
      {QStyle::State_None, P::Disabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.state));
    KestoStyleOptionTab option = Option(c.state);
    option.text = QStringLiteral("MMMM");
    const QImage image = Draw(QStyle::CE_TabBarTab, option);
    // The text colour must appear in columns 5..74. Column 2 at mid-height still shows the shape's
    // background, so CE_TabBarTab draws the shape under the label.
    EXPECT_TRUE(AreaHasRgb(image, QRect(5, 0, 70, 24), Role(c.group, P::TabBarText)));
    EXPECT_TRUE(ShowsColor(image, 2, 12, Role(c.group, P::TabBarBackground)));
  }
}

TEST_F(KestoStyleHelperTabTest, GeometryAndSize) {
  KestoStyleOptionTab option = Option(QStyle::State_Enabled);
  const KestoStyleHelperTab helper(fStyle.get(), fStyle->theme());
  // The text sub-element is the whole tab rectangle.
  EXPECT_EQ(helper.subElementRect(QStyle::SE_TabBarTabText, &option, nullptr), kRect);

  option.text = QStringLiteral("Images");
  const QSize text = QFontMetrics(fFont).size(0, option.text) + QSize(4, 0);
  // Padding 4 on each side, and the corner radius 5 one pixel beyond the padding.
  EXPECT_EQ(fStyle->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(1, 1)),
            QSize(text.width() + 8 + 2, text.height() + 8));
  option.text.clear();
  // With no text, the text size and its 4 extra columns drop out, leaving 8 + 2 across and 8 down.
  EXPECT_EQ(fStyle->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(1, 1)), QSize(10, 8));
}

}  // namespace
}  // namespace kesto_style_helper_tab_tests
