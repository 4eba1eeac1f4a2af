// Combo-box popup rows: separators are 5 pixels high and drawn as a frame line; other rows
// are painted by the styled item delegate.
#include "KestoComboBoxStyleItemDelegate.h"

#include <QComboBox>
#include <QListView>

#include "StylePainterTestSupport.h"

namespace kesto_combo_box_style_item_delegate_tests {
namespace {

using VelmWidgetsTest::AreaHasRgb;
using VelmWidgetsTest::AreaTransparent;
using P = KestoPalette;

// Rows are built as "First" and "Second", then a separator is inserted at index 1. That pushes
// "Second" to row 2, so the separator is row 1 and rows 0 and 2 are text rows.
class KestoComboBoxStyleItemDelegateTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  void SetUp() override {
    StylePainterTest::SetUp();
    fCombo.setStyle(fStyle.get());
    fCombo.addItems({QStringLiteral("First"), QStringLiteral("Second")});
    fCombo.insertSeparator(1);
    fDelegate = new KestoComboBoxStyleItemDelegate(&fCombo);
    fCombo.setItemDelegate(fDelegate);
    fCombo.view()->setStyle(fStyle.get());  // the popup's view was made after the combo box's style
  }
  // Puts the popup view and the combo box back on the application style, view first, so neither
  // widget still refers to fStyle once the test is done.
  void TearDown() override {
    fCombo.view()->setStyle(nullptr);
    fCombo.setStyle(nullptr);
  }

  // Builds the minimal option a delegate needs: only the enabled state, the popup view as widget
  // so painting goes through the view's style, and the combo box's font metrics. Callers choose
  // the rect and may add states, as the selected-row test does.
  QStyleOptionViewItem RowOption(const QRect& rect) const {
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = QStyle::State_Enabled;
    option.widget = fCombo.view();
    option.fontMetrics = fCombo.fontMetrics();
    return option;
  }

  // Members are built in declaration order, and a QWidget cannot be built before the application
  // object exists.
  QApplication* fApp = VelmWidgetsTest::App();  // made before the widget members
  QComboBox fCombo;
  KestoComboBoxStyleItemDelegate* fDelegate = nullptr;  // a child of the combo box
};

// Only the separator row gets height 5. Rows 0 and 2 must equal the plain styled delegate's hint
// and be taller, so the override changes nothing but separator rows.
TEST_F(KestoComboBoxStyleItemDelegateTest, SeparatorRowsAreFivePixelsHigh) {
  const QStyleOptionViewItem option = RowOption(QRect(0, 0, 80, 20));
  EXPECT_EQ(fDelegate->sizeHint(option, fCombo.model()->index(1, 0)).height(), 5);
  for (const int row : {0, 2}) {
    const QModelIndex index = fCombo.model()->index(row, 0);
    // The qualified call skips the override and gives the base delegate's size hint to compare
    // against.
    EXPECT_EQ(fDelegate->sizeHint(option, index), fDelegate->QStyledItemDelegate::sizeHint(option, index));
    EXPECT_GT(fDelegate->sizeHint(option, index).height(), 5);
  }
}

// In a 5-pixel-high, 80-wide rect, the line must cover y = 2 at both ends, x = 0 and x = 79. Rows
// 0–1 and 3–4 must stay transparent, so the line is one pixel thick and centred.
TEST_F(KestoComboBoxStyleItemDelegateTest, SeparatorIsAHorizontalFrameLine) {
  const QRect rect(0, 0, 80, 5);
  const QStyleOptionViewItem option = RowOption(rect);
  const QImage image = Render(rect.size(), rect, [&](QPainter* p) {
    fDelegate->paint(p, option, fCombo.model()->index(1, 0));
  });
  const QColor line = KestoColorPalette::color(P::Normal, P::FrameLine);
  EXPECT_TRUE(AreaHasRgb(image, QRect(0, 2, 1, 1), line));
  EXPECT_TRUE(AreaHasRgb(image, QRect(79, 2, 1, 1), line));
  EXPECT_TRUE(AreaTransparent(image, QRect(0, 0, 80, 2)));
  EXPECT_TRUE(AreaTransparent(image, QRect(0, 3, 80, 2)));
}

// The row is drawn selected. The right strip is checked for the highlighted item background and
// the left 60 pixels, where the label lies, for the highlighted text colour.
TEST_F(KestoComboBoxStyleItemDelegateTest, OtherRowsArePaintedAsItems) {
  const QRect rect(0, 0, 80, 20);
  QStyleOptionViewItem option = RowOption(rect);
  option.state |= QStyle::State_Selected;
  const QImage image = Render(rect.size(), rect, [&](QPainter* p) {
    fDelegate->paint(p, option, fCombo.model()->index(0, 0));
  });
  EXPECT_TRUE(AreaHasRgb(image, QRect(70, 0, 10, 20), KestoColorPalette::color(P::Highlighted, P::ViewItemBackground), 2));
  EXPECT_TRUE(AreaHasRgb(image, QRect(0, 0, 60, 20), KestoColorPalette::color(P::Highlighted, P::ViewItemText), 16));
}

// methodCount counts inherited methods too. Equal counts with QStyledItemDelegate mean neither
// this delegate nor KestoStyledItemDelegate adds signals, slots or invokables.
TEST_F(KestoComboBoxStyleItemDelegateTest, MetaObjectDerivesFromTheStyledDelegate) {
  const QMetaObject& meta = KestoComboBoxStyleItemDelegate::staticMetaObject;
  EXPECT_STREQ(meta.className(), "KestoComboBoxStyleItemDelegate");
  EXPECT_EQ(meta.superClass(), &KestoStyledItemDelegate::staticMetaObject);
  EXPECT_EQ(meta.methodCount(), QStyledItemDelegate::staticMetaObject.methodCount());
}

}  // namespace
}  // namespace kesto_combo_box_style_item_delegate_tests
