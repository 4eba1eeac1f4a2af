// Splitter handles: nothing at rest; a band with two grip bars while hovered or pressed.
#include "KestoStyleHelperSplitter.h"

#include "StylePainterTestSupport.h"

namespace kesto_style_helper_splitter_tests {
namespace {

using VelmWidgetsTest::AreaTransparent;
using VelmWidgetsTest::ShowsColor;
using P = KestoPalette;

class KestoStyleHelperSplitterTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  QImage Draw(const QRect& rect, QStyle::State state) const {
    QStyleOption option;
    option.rect = rect;
    option.state = state;
    return Render(rect.size(), rect, [&](QPainter* p) { fStyle->drawControl(QStyle::CE_Splitter, &option, p); });
  }
};

TEST_F(KestoStyleHelperSplitterTest, NothingAtRest) {
  const QStyle::State enabled = QStyle::State_Enabled;
  for (const QStyle::State state :
       {enabled, enabled | QStyle::State_Horizontal, enabled | QStyle::State_Selected})
    EXPECT_TRUE(AreaTransparent(Draw(QRect(0, 0, 9, 60), state), QRect(0, 0, 9, 60))) << int(state);
}

TEST_F(KestoStyleHelperSplitterTest, HoveredOrPressedShowsTwoBarsInTheMiddleBand) {
  const QColor background = Role(P::Highlighted, P::SplitterBackground);
  const QColor handle = Role(P::Highlighted, P::SplitterHandle);
  ASSERT_NE(background, handle);
  // Horizontal: a 9 x 60 handle; band rows 21-36 ((0 + 59) / 2 - 8); thirds of 3 columns.
  for (const QStyle::State hot : {QStyle::State_MouseOver, QStyle::State_Sunken}) {
    SCOPED_TRACE(int(hot));
    const QImage image = Draw(QRect(0, 0, 9, 60), QStyle::State_Enabled | QStyle::State_Horizontal | hot);
    EXPECT_TRUE(ShowsColor(image, 1, 30, handle));
    EXPECT_TRUE(ShowsColor(image, 7, 21, handle));
    EXPECT_TRUE(ShowsColor(image, 7, 36, handle));
    EXPECT_TRUE(ShowsColor(image, 4, 30, background));  // between the bars
    EXPECT_TRUE(ShowsColor(image, 1, 20, background));  // above the band
    EXPECT_TRUE(ShowsColor(image, 1, 37, background));  // below it
  }
  // Vertical: a 60 x 9 handle; band columns 21-36; thirds of 3 rows.
  const QImage image = Draw(QRect(0, 0, 60, 9), QStyle::State_Enabled | QStyle::State_MouseOver);
  EXPECT_TRUE(ShowsColor(image, 30, 1, handle));
  EXPECT_TRUE(ShowsColor(image, 21, 7, handle));
  EXPECT_TRUE(ShowsColor(image, 30, 4, background));
  EXPECT_TRUE(ShowsColor(image, 37, 1, background));
}

}  // namespace
}  // namespace kesto_style_helper_splitter_tests
