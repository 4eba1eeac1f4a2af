// The styled item delegate: options copied with the framework's fields, rows painted through
// the view's style with the model's data, and a meta-object that adds nothing.
#include "KestoStyledItemDelegate.h"

#include <QListView>
#include <QStandardItemModel>
#include <QTest>

#include "KestoStyleOptionViewItem.h"
#include "StylePainterTestSupport.h"

namespace kesto_styled_item_delegate_tests {
namespace {

using VelmWidgetsTest::AreaHasRgb;
using VelmWidgetsTest::AreaTransparent;
using VelmWidgetsTest::PaintedBounds;
using VelmWidgetsTest::ShowsColor;
using P = KestoPalette;

class KestoStyledItemDelegateTest : public VelmWidgetsTest::StylePainterTest {
 protected:
  void SetUp() override {
    StylePainterTest::SetUp();
    fModel.appendRow(new QStandardItem(QStringLiteral("HHHH MMMM")));
    fView.setStyle(fStyle.get());
    fView.setModel(&fModel);
    fView.setItemDelegate(&fDelegate);
  }
  void TearDown() override { fView.setStyle(nullptr); }

  QStyleOptionViewItem RowOption(QStyle::State state) const {
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 120, 24);
    option.state = state;
    option.widget = &fView;
    return option;
  }
  QImage PaintRow(const QStyleOptionViewItem& option, const QAbstractItemDelegate& delegate, int row = 0) const {
    return Render(QSize(120, 24), option.rect,
                  [&](QPainter* p) { delegate.paint(p, option, fModel.index(row, 0)); });
  }

  QApplication* fApp = VelmWidgetsTest::App();  // made before the widget members
  QStandardItemModel fModel;
  QListView fView;
  KestoStyledItemDelegate fDelegate;
};

TEST_F(KestoStyledItemDelegateTest, CopyTakesTheItemPartAndTheFrameworkFields) {
  QStyleOptionViewItem plain;
  plain.rect = QRect(3, 4, 50, 20);
  plain.text = QStringLiteral("plain");
  plain.state = QStyle::State_Enabled | QStyle::State_Selected;
  KestoStyleOptionViewItem target;
  target.indented = true;
  target.iconTintings = KestoIconPalette::TintNormalOn;
  fDelegate.copyStyleOption(target, plain);
  EXPECT_EQ(target.rect, plain.rect);
  EXPECT_EQ(target.text, plain.text);
  EXPECT_EQ(target.state, plain.state);
  EXPECT_FALSE(target.indented);
  EXPECT_EQ(unsigned(target.iconTintings), 240u);
  EXPECT_EQ(target.version, int(KestoStyleOptionViewItem::Version));

  KestoStyleOptionViewItem own;
  own.rect = QRect(1, 2, 30, 10);
  own.indented = true;
  own.iconTintings = KestoIconPalette::TintSelectedOff;
  fDelegate.copyStyleOption(target, own);
  EXPECT_EQ(target.rect, own.rect);
  EXPECT_TRUE(target.indented);
  EXPECT_EQ(target.iconTintings, KestoIconPalette::IconTintings(KestoIconPalette::TintSelectedOff));
}

TEST_F(KestoStyledItemDelegateTest, PaintsTheModelRowThroughTheViewStyle) {
  const QImage unselected = PaintRow(RowOption(QStyle::State_Enabled), fDelegate);
  // The text comes from the model (the option itself has none) and no background is drawn.
  EXPECT_TRUE(AreaHasRgb(unselected, QRect(0, 0, 100, 24), KestoColorPalette::color(P::Normal, P::ViewItemText), 16));
  EXPECT_TRUE(AreaTransparent(unselected, QRect(110, 0, 10, 24)));

  const QImage selected = PaintRow(RowOption(QStyle::State_Enabled | QStyle::State_Selected), fDelegate);
  EXPECT_TRUE(ShowsColor(selected, 118, 12, KestoColorPalette::color(P::Highlighted, P::ViewItemBackground)));
}

TEST_F(KestoStyledItemDelegateTest, FrameworkOptionKeepsItsIndentation) {
  KestoStyleOptionViewItem option;
  static_cast<QStyleOptionViewItem&>(option) = RowOption(QStyle::State_Enabled);
  const QRect flush = PaintedBounds(PaintRow(option, fDelegate));
  option.indented = true;
  const QRect indented = PaintedBounds(PaintRow(option, fDelegate));
  ASSERT_FALSE(flush.isNull());
  EXPECT_EQ(indented.left() - flush.left(), 10);
}

TEST_F(KestoStyledItemDelegateTest, ViewRendersItsRowsWithTheDelegate) {
  fModel.item(0)->setCheckable(true);
  fModel.item(0)->setCheckState(Qt::Checked);
  fModel.appendRow(new QStandardItem(QStringLiteral("Second")));
  QPalette black = fView.palette();
  for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base}) black.setColor(role, Qt::black);
  fView.setPalette(black);
  fView.resize(160, 60);
  fView.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&fView));
  fView.selectionModel()->select(fModel.index(0, 0), QItemSelectionModel::Select);
  const QImage image = fView.viewport()->grab().toImage();
  const QRect first = fView.visualRect(fModel.index(0, 0));
  const QRect second = fView.visualRect(fModel.index(1, 0));
  ASSERT_TRUE(first.isValid());
  // The selected, checked row: the selection colour and a tick; the other row no background.
  EXPECT_TRUE(AreaHasRgb(image, QRect(first.right() - 4, first.top(), 4, first.height()),
                         KestoColorPalette::color(P::Highlighted, P::ViewItemBackground), 2));
  EXPECT_TRUE(AreaHasRgb(image, QRect(first.left(), first.top(), 14, first.height()),
                         KestoColorPalette::color(P::Highlighted, P::Checkmark), 24));
  EXPECT_TRUE(AreaHasRgb(image, QRect(second.right() - 4, second.top(), 4, second.height()), Qt::black, 0));
  EXPECT_TRUE(AreaHasRgb(image, second, KestoColorPalette::color(P::Normal, P::ViewItemText), 16));
  fView.hide();
}

TEST_F(KestoStyledItemDelegateTest, MetaObjectAddsNoMembers) {
  const QMetaObject& meta = KestoStyledItemDelegate::staticMetaObject;
  EXPECT_STREQ(meta.className(), "KestoStyledItemDelegate");
  EXPECT_EQ(meta.superClass(), &QStyledItemDelegate::staticMetaObject);
  EXPECT_EQ(meta.methodCount(), QStyledItemDelegate::staticMetaObject.methodCount());
  EXPECT_EQ(meta.propertyCount(), QStyledItemDelegate::staticMetaObject.propertyCount());
  EXPECT_NE(fDelegate.qt_metacast("KestoStyledItemDelegate"), nullptr);
}

}  // namespace
}  // namespace kesto_styled_item_delegate_tests
