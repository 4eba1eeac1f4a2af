// Menu panels: one rounded rectangle in the menu-item background of the state, through the
// style for both the panel and the frame; the uncalled item fill covers the whole rectangle.
#include "KestoStyleHelperMenuItem.h"

#include <QMenu>

#include "KestoStyleOptionMenuItem.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_menu_item_tests {
namespace {

using VelmWidgetsTest::AreaTransparent;
using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;
using P = KestoPalette;

const QRect kRect(0, 0, 60, 30);

class KestoStyleHelperMenuItemTest : public VelmWidgetsTest::StylePainterTest {};

TEST_F(KestoStyleHelperMenuItemTest, PanelAndFrameAreRoundedRectanglesInTheStateColour) {
  const struct {
    QStyle::PrimitiveElement element;
    QStyle::State state;
    P::PaletteGroup group;
  } cases[] = {
      {QStyle::PE_PanelMenu, QStyle::State_Enabled, P::Normal},
      {QStyle::PE_FrameMenu, QStyle::State_Enabled, P::Normal},
      {QStyle::PE_PanelMenu, QStyle::State_Enabled | QStyle::State_Selected, P::Highlighted},
      {QStyle::PE_PanelMenu, QStyle::State_None, P::Disabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.element) << " state " << int(c.state));
    QStyleOptionMenuItem option;  // a plain Qt option is promoted
    option.rect = kRect;
    option.state = c.state;
    const QImage image =
        Render(kRect.size(), kRect, [&](QPainter* p) { fStyle->drawPrimitive(c.element, &option, p); });
    const QColor color = Role(c.group, P::MenuItemBackground);
    EXPECT_TRUE(ShowsColor(image, 30, 15, color));
    EXPECT_TRUE(ShowsColor(image, 0, 15, color));   // the pen draws the edge in the same colour
    EXPECT_TRUE(ShowsColor(image, 30, 0, color));
    for (const QPoint corner : {QPoint(0, 0), QPoint(59, 0), QPoint(0, 29), QPoint(59, 29)})
      EXPECT_TRUE(Transparent(image, corner.x(), corner.y())) << corner.x() << "," << corner.y();
  }
}

TEST_F(KestoStyleHelperMenuItemTest, FrameOptionOfAnotherTypeIsLeftToTheBaseStyle) {
  // A menu's frame comes with a frame option, which is not the painter's.
  QStyleOptionFrame frame;
  frame.rect = kRect;
  frame.state = QStyle::State_Enabled;
  const QImage image =
      Render(kRect.size(), kRect, [&](QPainter* p) { fStyle->drawPrimitive(QStyle::PE_FrameMenu, &frame, p); });
  EXPECT_FALSE(ShowsColor(image, 30, 15, Role(P::Normal, P::MenuItemBackground)));
}

TEST_F(KestoStyleHelperMenuItemTest, UncalledItemFillCoversTheRectangle) {
  const KestoStyleHelperMenuItem helper(fStyle.get(), fStyle->theme());
  KestoStyleOptionMenuItem option;
  option.rect = QRect(0, 0, 59, 29);
  option.state = QStyle::State_Enabled;
  for (const QStyle::ControlElement element : {QStyle::CE_MenuItem, QStyle::CE_MenuEmptyArea}) {
    const QImage image = Render(kRect.size(), kRect, [&](QPainter* p) { helper.drawControl(element, &option, p, nullptr); });
    for (const QPoint point : {QPoint(0, 0), QPoint(58, 0), QPoint(0, 28), QPoint(30, 15)})
      EXPECT_TRUE(ShowsColor(image, point.x(), point.y(), Role(P::Normal, P::MenuItemBackground)));
  }
  // Other elements draw nothing.
  const QImage image =
      Render(kRect.size(), kRect, [&](QPainter* p) { helper.drawControl(QStyle::CE_MenuBarItem, &option, p, nullptr); });
  EXPECT_TRUE(AreaTransparent(image, kRect));
}

TEST_F(KestoStyleHelperMenuItemTest, MenuPaintsItsPanelThroughTheStyle) {
  QMenu menu;
  menu.setStyle(fStyle.get());
  menu.addAction(QStringLiteral("First"));
  menu.addAction(QStringLiteral("Second"));
  menu.resize(menu.sizeHint());
  const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  ASSERT_FALSE(image.isNull());
  // The panel's colour fills the space between the items' text, at the right edge.
  EXPECT_TRUE(ShowsColor(image, image.width() - 3, image.height() / 2, Role(P::Normal, P::MenuItemBackground)));
  menu.setStyle(nullptr);
}

}  // namespace
}  // namespace kesto_style_helper_menu_item_tests
