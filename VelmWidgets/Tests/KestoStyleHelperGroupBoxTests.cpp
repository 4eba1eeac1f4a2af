// Group boxes: the frame panel and the contents panel, each rounded, and through the style
// over the frame fill.
#include "KestoStyleHelperGroupBox.h"

#include "KestoStyleOptionGroupBox.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_group_box_tests {
namespace {

using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;
using P = KestoPalette;

const QRect kRect(0, 0, 80, 60);

class KestoStyleHelperGroupBoxTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  QRect Contents() const {
    KestoStyleOptionGroupBox option;
    option.rect = kRect;
    return fStyle->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents);
  }
};

TEST_F(KestoStyleHelperGroupBoxTest, FramePanelThenContentsPanel) {
  const QRect contents = Contents();
  ASSERT_TRUE(kRect.contains(contents));
  ASSERT_GT(contents.top(), 5);
  const KestoStyleHelperGroupBox helper(fStyle.get(), fStyle->theme());
  KestoStyleOptionGroupBox option;
  option.rect = kRect;
  option.state = QStyle::State_Enabled;
  const QImage image = Render(kRect.size(), kRect, [&](QPainter* p) { helper.drawPrimitive(&option, p, nullptr); });
  const QColor frame = Role(P::Normal, P::GroupBoxFrameBackground);
  const QColor inside = Role(P::Normal, P::GroupBoxContentsBackground);
  ASSERT_NE(frame, inside);
  EXPECT_TRUE(ShowsColor(image, 40, contents.top() / 2, frame));  // above the contents
  EXPECT_TRUE(ShowsColor(image, contents.center().x(), contents.center().y(), inside));
  EXPECT_TRUE(Transparent(image, 0, 0));  // radius 5
  EXPECT_TRUE(Transparent(image, 79, 59));
  // The contents panel is rounded too: its corner shows the frame colour.
  EXPECT_TRUE(ShowsColor(image, contents.left(), contents.top(), frame));
}

TEST_F(KestoStyleHelperGroupBoxTest, StyleFillsTheFrameFirst) {
  QStyleOptionFrame frameOption;
  frameOption.rect = kRect;
  frameOption.state = QStyle::State_Enabled;
  const QImage image = Render(kRect.size(), kRect, [&](QPainter* p) {
    fStyle->drawPrimitive(QStyle::PE_FrameGroupBox, &frameOption, p);
  });
  // The frame painter's plain fill shows in the rounded corners of the group box.
  EXPECT_TRUE(ShowsColor(image, 0, 0, Role(P::Normal, P::FrameBackground)));
  EXPECT_TRUE(ShowsColor(image, 40, Contents().top() / 2, Role(P::Normal, P::GroupBoxFrameBackground)));
  const QPoint centre = Contents().center();
  EXPECT_TRUE(ShowsColor(image, centre.x(), centre.y(), Role(P::Normal, P::GroupBoxContentsBackground)));
}

}  // namespace
}  // namespace kesto_style_helper_group_box_tests
