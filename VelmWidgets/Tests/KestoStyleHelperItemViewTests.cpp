// Item views: backgrounds by selection and background brush, the drop line, branch arrows,
// the layout of check indicator, decoration and text, measured sizes, and whole items with
// ticks in lists, check boxes elsewhere, tinted icons and state text colours.
#include "KestoStyleHelperItemView.h"

#include <QListView>
#include <QPixmap>
#include <QTreeView>

#include "KestoStyleOptionViewItem.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_item_view_tests {
namespace {

using VelmWidgetsTest::AreaHasRgb;
using VelmWidgetsTest::AreaTransparent;
using VelmWidgetsTest::PaintedBounds;
using VelmWidgetsTest::ShowsColor;
using VelmWidgetsTest::Transparent;
using P = KestoPalette;
using F = QStyleOptionViewItem;

// Every render in this file uses an image of this rectangle's size, so pixel coordinates index
// straight into it: (119, 23) is the bottom-right pixel and a 12- or 16-pixel element centred
// vertically starts at row 6 or 4.
const QRect kRect(0, 0, 120, 24);

// The 16x16 size matches the decorationSize that Item sets, so a drawn decoration is a solid block
// in one colour and any tinting shows as that whole block changing colour.
QIcon SolidIcon(const QColor& color) {
  QPixmap pixmap(16, 16);
  pixmap.fill(color);
  return QIcon(pixmap);
}

class KestoStyleHelperItemViewTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  // Builds the custom option that most tests start from: kRect, the given state and features, left
  // and vertically centred text and a centred 16x16 decoration. By default it has only HasDisplay
  // and empty text.
  static KestoStyleOptionViewItem Item(QStyle::State state, F::ViewItemFeatures features = F::HasDisplay,
                                       const QString& text = QString()) {
    KestoStyleOptionViewItem option;
    option.rect = kRect;
    option.state = state;
    option.features = features;
    option.text = text;
    option.decorationSize = QSize(16, 16);
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.decorationAlignment = Qt::AlignCenter;
    return option;
  }
  // Renders one primitive into a transparent image the size of kRect, so untouched pixels stay
  // transparent and can be told apart from painted ones.
  QImage Primitive(QStyle::PrimitiveElement element, const QStyleOption& option, const QWidget* widget = nullptr) const {
    return Render(kRect.size(), kRect, [&](QPainter* p) { fStyle->drawPrimitive(element, &option, p, widget); });
  }
  // Renders the whole CE_ItemViewItem control. The widget is passed through because the item's
  // look depends on the view type, as the check-indicator test shows.
  QImage ItemImage(const QStyleOption& option, const QWidget* widget = nullptr) const {
    return Render(kRect.size(), kRect,
                  [&](QPainter* p) { fStyle->drawControl(QStyle::CE_ItemViewItem, &option, p, widget); });
  }
};

// ---- Backgrounds -----------------------------------------------------------------------------

TEST_F(KestoStyleHelperItemViewTest, BackgroundIsTheBrushOrTheSelectionColourOrNothing) {
  // A brush always wins: the "selected with a brush" case expects this colour and not the
  // selection colour.
  const QColor brush(200, 40, 40);
  // painted false means the whole rectangle must stay transparent. Hovering alone never paints a
  // background, and a disabled selected item takes the Disabled group's ViewItemBackground.
  const struct {
    const char* name;
    QStyle::State state;
    bool withBrush;
    bool painted;
    QColor expected;
  } cases[] = {
      {"selected", QStyle::State_Enabled | QStyle::State_Selected, false, true,
       KestoColorPalette::color(P::Highlighted, P::ViewItemBackground)},
      {"selected, disabled", QStyle::State_Selected, false, true,
       KestoColorPalette::color(P::Disabled, P::ViewItemBackground)},
      {"selected with a brush", QStyle::State_Enabled | QStyle::State_Selected, true, true, brush},
      {"unselected with a brush", QStyle::State_Enabled, true, true, brush},
      {"unselected", QStyle::State_Enabled, false, false, QColor()},
      {"unselected, hovered", QStyle::State_Enabled | QStyle::State_MouseOver, false, false, QColor()},
  };
  // Both panel elements run through the same table, so item and row backgrounds must follow
  // identical rules.
  for (const QStyle::PrimitiveElement element : {QStyle::PE_PanelItemViewItem, QStyle::PE_PanelItemViewRow}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " element " << int(element));
      QStyleOptionViewItem option;  // plain Qt options are promoted
      option.rect = kRect;
      option.state = c.state;
      if (c.withBrush) option.backgroundBrush = brush;
      const QImage image = Primitive(element, option);
      if (!c.painted) {
        EXPECT_TRUE(AreaTransparent(image, kRect));
        continue;
      }
      // The top-left corner, the centre and the bottom-right corner are all checked, so the fill
      // is a full square-cornered rectangle.
      for (const QPoint point : {QPoint(0, 0), QPoint(60, 12), QPoint(119, 23)})
        EXPECT_TRUE(ShowsColor(image, point.x(), point.y(), c.expected));
    }
  }
}

// The line fills rows 22 and 23, the bottom two rows of the 24-high rectangle, from column 0
// through column 119. Rows 0 to 20 stay clear.
TEST_F(KestoStyleHelperItemViewTest, DropIndicatorIsALineAlongTheBottom) {
  QStyleOption option;
  option.rect = kRect;
  option.state = QStyle::State_Enabled;
  const QImage image = Primitive(QStyle::PE_IndicatorItemViewItemDrop, option);
  const QColor line = KestoColorPalette::color(P::Normal, P::FrameLine);
  EXPECT_TRUE(AreaHasRgb(image, QRect(0, 22, 1, 2), line));
  EXPECT_TRUE(AreaHasRgb(image, QRect(119, 22, 1, 2), line));
  EXPECT_TRUE(AreaTransparent(image, QRect(0, 0, 120, 21)));
}

// An arrow appears only with State_Children. State_Open without children paints nothing, and
// State_Open with children turns the arrow down.
TEST_F(KestoStyleHelperItemViewTest, BranchShowsADownOrRightArrowOnlyForItemsWithChildren) {
  const QRect rect(0, 0, 20, 20);
  const struct {
    QStyle::State state;
    bool painted;
    bool down;
  } cases[] = {
      {QStyle::State_Enabled | QStyle::State_Children | QStyle::State_Open, true, true},
      {QStyle::State_Enabled | QStyle::State_Children, true, false},
      {QStyle::State_Enabled | QStyle::State_Open, false, false},
      {QStyle::State_Enabled, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.state));
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = c.state;
    const QImage image = Render(rect.size(), rect, [&](QPainter* p) {
      fStyle->drawPrimitive(QStyle::PE_IndicatorBranch, &option, p);
    });
    const QRect bounds = PaintedBounds(image);
    if (!c.painted) {
      EXPECT_TRUE(bounds.isNull());
      continue;
    }
    ASSERT_FALSE(bounds.isNull());
    // The arrow's direction is read from its painted bounds: wider than tall means pointing down
    // (open), taller than wide means pointing right (closed).
    EXPECT_EQ(bounds.width() > bounds.height(), c.down) << bounds.width() << "x" << bounds.height();
    EXPECT_TRUE(AreaHasRgb(image, rect, option.palette.color(QPalette::Active, QPalette::Text), 12));
  }
}

// ---- Layout and size -------------------------------------------------------------------------

TEST_F(KestoStyleHelperItemViewTest, LayoutPlacesCheckIndicatorDecorationAndText) {
  // QRect(QPoint, QPoint) is inclusive, so 10 + 200 - 1 = 209 and 5 + 30 - 1 = 34. Elements centre
  // vertically: a 16-high decoration starts at 5 + (30 - 16) / 2 = 12 and a 12-high check at 5 +
  // (30 - 12) / 2 = 14. The order is decoration, check, text. The 22-wide decoration spans columns
  // 10 to 31, and each following element starts three columns after the previous one ends: the
  // check at 35, the text at 35 + 12 + 3 = 50. Indentation moves only bare text, from 10 to 20.
  // The indented cases with a decoration or a check are laid out as if flush.
  const QRect rect(10, 5, 200, 30);  // right 209, bottom 34
  const QIcon icon = SolidIcon(Qt::red);
  const struct {
    const char* name;
    F::ViewItemFeatures features;
    bool withIcon;
    bool indented;
    QRect check, decoration, text;
  } cases[] = {
      {"text", F::HasDisplay, false, false, QRect(), QRect(), QRect(QPoint(10, 5), QPoint(209, 34))},
      {"indented text", F::HasDisplay, false, true, QRect(), QRect(), QRect(QPoint(20, 5), QPoint(209, 34))},
      {"decoration", F::HasDecoration, true, true, QRect(), QRect(QPoint(10, 12), QPoint(31, 27)),
       QRect(QPoint(35, 5), QPoint(209, 34))},
      {"decoration feature without an icon", F::HasDecoration, false, false, QRect(), QRect(),
       QRect(QPoint(10, 5), QPoint(209, 34))},
      {"check indicator", F::HasCheckIndicator, false, true, QRect(10, 14, 12, 12), QRect(),
       QRect(QPoint(25, 5), QPoint(209, 34))},
      {"decoration and check indicator", F::HasDecoration | F::HasCheckIndicator, true, false,
       QRect(35, 14, 12, 12), QRect(QPoint(10, 12), QPoint(31, 27)), QRect(QPoint(50, 5), QPoint(209, 34))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoStyleOptionViewItem option = Item(QStyle::State_Enabled, c.features, QStringLiteral("Text"));
    option.rect = rect;
    if (c.withIcon) option.icon = icon;
    option.indented = c.indented;
    // The decoration feature without an icon yields an empty decoration rectangle and full-width
    // text, so the feature alone reserves no space.
    EXPECT_EQ(fStyle->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option), c.check);
    EXPECT_EQ(fStyle->subElementRect(QStyle::SE_ItemViewItemDecoration, &option), c.decoration);
    EXPECT_EQ(fStyle->subElementRect(QStyle::SE_ItemViewItemText, &option), c.text);
  }
  // A plain Qt option has no indentation.
  QStyleOptionViewItem plain;
  plain.rect = rect;
  plain.features = F::HasDisplay;
  EXPECT_EQ(fStyle->subElementRect(QStyle::SE_ItemViewItemText, &plain), QRect(QPoint(10, 5), QPoint(209, 34)));
}

// Each element adds its own width, and neighbours are joined by 4 pixels. The decoration is 22
// wide, the check 12, and text is its width plus 4. Height is the tallest element plus 4: text th
// + 4, decoration 16 + 4 = 20, check 12 + 4 = 16. With no features the decoration's 22 width still
// remains, at height 0 + 4.
TEST_F(KestoStyleHelperItemViewTest, SizeAddsTheElementsWithSpacingAndPadding) {
  const QIcon icon = SolidIcon(Qt::red);
  const QString text = QStringLiteral("Item text");
  const QSize textSize = QFontMetrics(QFont()).size(0, text);
  const int tw = textSize.width() + 4;
  const int th = textSize.height();
  const struct {
    const char* name;
    F::ViewItemFeatures features;
    bool withIcon;
    bool withText;
    QSize expected;
  } cases[] = {
      {"text", F::HasDisplay, false, true, QSize(tw, th + 4)},
      {"decoration", F::HasDecoration, true, false, QSize(22, 20)},
      {"check indicator", F::HasCheckIndicator, false, false, QSize(12, 16)},
      {"decoration and check indicator", F::HasDecoration | F::HasCheckIndicator, true, false, QSize(22 + 4 + 12, 20)},
      {"all three", F::HasDecoration | F::HasCheckIndicator | F::HasDisplay, true, true,
       QSize(22 + 4 + 12 + 4 + tw, std::max(16, th) + 4)},
      {"nothing: the decoration's width", F::None, false, false, QSize(22, 4)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoStyleOptionViewItem option = Item(QStyle::State_Enabled, c.features, c.withText ? text : QString());
    option.fontMetrics = QFontMetrics(QFont());
    if (c.withIcon) option.icon = icon;
    // The QSize(1, 1) contents argument is never reflected in the expected sizes, so the style
    // measures from the option alone.
    EXPECT_EQ(fStyle->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(1, 1)), c.expected);
  }
}

// With a widget passed, the text is measured in the view's font adjusted by the theme for
// ViewItemText with the last argument true. The ASSERT requires the theme to report that it
// adjusted the font. For text alone the result is that font's text size plus 4 in each direction.
TEST_F(KestoStyleHelperItemViewTest, SizeIsMeasuredInTheWidestFontOfTheWidget) {
  QListView view;
  QStyleOptionViewItem option;
  option.features = F::HasDisplay;
  option.text = QStringLiteral("Measured text");
  option.decorationSize = QSize(16, 16);
  QFont widest = view.font();
  ASSERT_TRUE(fStyle->theme().fontPalette().adjustFont(P::Normal, P::ViewItemText, widest, true));
  const QSize expected = QFontMetrics(widest, &view).size(0, option.text) + QSize(4, 4);
  EXPECT_EQ(fStyle->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), &view), expected);
}

// ---- Whole items -----------------------------------------------------------------------------

TEST_F(KestoStyleHelperItemViewTest, TextColourFollowsTheState) {
  // Hovering uses the Highlighted text colour like selection does, and leaving out State_Enabled
  // selects the Disabled group.
  const struct {
    const char* name;
    QStyle::State state;
    P::PaletteGroup group;
  } cases[] = {
      {"normal", QStyle::State_Enabled, P::Normal},
      {"selected", QStyle::State_Enabled | QStyle::State_Selected | QStyle::State_Active, P::Highlighted},
      {"hovered", QStyle::State_Enabled | QStyle::State_MouseOver, P::Highlighted},
      {"disabled", QStyle::State_None, P::Disabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoStyleOptionViewItem option = Item(c.state, F::HasDisplay, QStringLiteral("HHHH MMMM"));
    // Views paint a disabled item with the palette's disabled group current.
    if (!(c.state & QStyle::State_Enabled)) option.palette.setCurrentColorGroup(QPalette::Disabled);
    const QImage image = ItemImage(option);
    // Only the left 80 columns are searched for text colour, because short text sits at the left
    // edge.
    EXPECT_TRUE(AreaHasRgb(image, QRect(0, 0, 80, 24), KestoColorPalette::color(c.group, P::ViewItemText), 16));
    // Pixel (118, 1) lies past the text, so it shows the background alone: the selection colour
    // only when selected, transparency otherwise, including when hovered.
    if (c.state & QStyle::State_Selected)
      EXPECT_TRUE(ShowsColor(image, 118, 1, KestoColorPalette::color(P::Highlighted, P::ViewItemBackground)));
    else
      EXPECT_TRUE(Transparent(image, 118, 1));
  }
}

// Painted bounds track the text's ink. Flush text starts within 2 pixels of the left edge, and
// indentation moves it exactly 10 pixels, the same shift as in the layout test.
TEST_F(KestoStyleHelperItemViewTest, IndentedTextStartsTenPixelsIn) {
  KestoStyleOptionViewItem option = Item(QStyle::State_Enabled, F::HasDisplay, QStringLiteral("HHHH"));
  const QRect flush = PaintedBounds(ItemImage(option));
  option.indented = true;
  const QRect indented = PaintedBounds(ItemImage(option));
  ASSERT_FALSE(flush.isNull());
  EXPECT_LE(flush.left(), 2);
  EXPECT_EQ(indented.left() - flush.left(), 10);
}

TEST_F(KestoStyleHelperItemViewTest, ListsShowATickForCheckedItemsOtherViewsTheCheckBox) {
  QListView list;
  QTreeView tree;
  // (24 - 12) / 2 = 6 centres the 12-pixel indicator vertically in kRect.
  const QRect check(0, 6, 12, 12);  // the indicator's rectangle in kRect
  // A list shows only a tick, in the Checkmark colour, and only for Qt::Checked; unchecked and
  // partially checked list items paint nothing. A tree or no widget always paints the check box.
  const QColor tick = KestoColorPalette::color(P::Normal, P::Checkmark);
  const QColor box = KestoColorPalette::color(P::Normal, P::Checkbox);
  const struct {
    const char* name;
    const QWidget* widget;
    Qt::CheckState checkState;
    bool painted;
    QColor color;
  } cases[] = {
      {"list, checked", &list, Qt::Checked, true, tick},
      {"list, unchecked", &list, Qt::Unchecked, false, QColor()},
      {"list, partially checked", &list, Qt::PartiallyChecked, false, QColor()},
      {"tree, checked", &tree, Qt::Checked, true, box},
      {"tree, unchecked", &tree, Qt::Unchecked, true, box},
      {"no view, unchecked", nullptr, Qt::Unchecked, true, box},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KestoStyleOptionViewItem option = Item(QStyle::State_Enabled, F::HasCheckIndicator);
    option.checkState = c.checkState;
    const QImage image = ItemImage(option, c.widget);
    if (!c.painted) {
      EXPECT_TRUE(AreaTransparent(image, kRect));
      continue;
    }
    EXPECT_TRUE(AreaHasRgb(image, check, c.color, 16));
    // Columns 14 onward must stay clear because these items have neither decoration nor text.
    EXPECT_TRUE(AreaTransparent(image, QRect(14, 0, 100, 24)));
  }
  // The check box of a tree shows its dot only when checked: the centre of the ring.
  KestoStyleOptionViewItem option = Item(QStyle::State_Enabled, F::HasCheckIndicator);
  option.checkState = Qt::Checked;
  EXPECT_FALSE(Transparent(ItemImage(option, &tree), 6, 12));
  option.checkState = Qt::Unchecked;
  EXPECT_TRUE(Transparent(ItemImage(option, &tree), 6, 12));
}

TEST_F(KestoStyleHelperItemViewTest, DecorationIsDrawnAndTintedWithTheTextColour) {
  KestoStyleOptionViewItem option = Item(QStyle::State_Enabled, F::HasDecoration);
  option.icon = SolidIcon(QColor(255, 0, 0));
  // 22 columns wide as in the size test, and 4 = (24 - 16) / 2 rows down.
  const QRect decoration(0, 4, 22, 16);
  QImage image = ItemImage(option);
  EXPECT_TRUE(AreaHasRgb(image, decoration, QColor(255, 0, 0)));
  EXPECT_TRUE(AreaTransparent(image, QRect(30, 0, 90, 24)));

  // With iconTintings set to TintNormalOff, the icon's red disappears and the Normal ViewItemText
  // colour appears in its place.
  option.iconTintings = KestoIconPalette::TintNormalOff;
  image = ItemImage(option);
  EXPECT_FALSE(AreaHasRgb(image, decoration, QColor(255, 0, 0)));
  EXPECT_TRUE(AreaHasRgb(image, decoration, KestoColorPalette::color(P::Normal, P::ViewItemText)));

  // Selected items ask for the selected mode, which only its own tinting colours.
  option.state |= QStyle::State_Selected;
  image = ItemImage(option);
  EXPECT_FALSE(AreaHasRgb(image, decoration, KestoColorPalette::color(P::Highlighted, P::ViewItemText)));
  // Setting TintSelectedOff is what makes the selected item's icon take the Highlighted
  // ViewItemText colour.
  option.iconTintings = KestoIconPalette::TintSelectedOff;
  image = ItemImage(option);
  EXPECT_TRUE(AreaHasRgb(image, decoration, KestoColorPalette::color(P::Highlighted, P::ViewItemText)));
}

// With no decoration or check, the text rectangle is all of kRect, so the outline runs along
// column 119 and rows 0 and 23.
TEST_F(KestoStyleHelperItemViewTest, EditedItemOutlinesItsTextRectangle) {
  KestoStyleOptionViewItem option = Item(QStyle::State_Enabled | QStyle::State_Editing, F::HasDisplay,
                                         QStringLiteral("Edit"));
  const QImage image = ItemImage(option);
  const QColor text = KestoColorPalette::color(P::Normal, P::ViewItemText);
  EXPECT_TRUE(ShowsColor(image, 119, 12, text));  // right column
  EXPECT_TRUE(ShowsColor(image, 60, 23, text));   // bottom row
  EXPECT_TRUE(ShowsColor(image, 60, 0, text));    // top row
  option.state &= ~QStyle::State_Editing;
  // Without State_Editing the rightmost 20 columns stay clear, because the short text never
  // reaches them.
  EXPECT_TRUE(AreaTransparent(ItemImage(option), QRect(100, 0, 20, 24)));
}

}  // namespace
}  // namespace kesto_style_helper_item_view_tests
