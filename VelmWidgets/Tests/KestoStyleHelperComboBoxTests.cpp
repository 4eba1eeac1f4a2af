// The combo-box painter: the capsule of each background style and state, the label with its
// down arrow, the preferred sub-control rectangles, and the popup as wide as its widest item.
#include "KestoStyleHelperComboBox.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPainter>
#include <QStandardItemModel>

#include "KestoStyle.h"
#include "KestoStyleOptionComboBox.h"
#include "StylePainterTestSupport.h"

namespace {

using namespace VelmWidgetsTest;

// Every combo-box test starts from this 200 by 24 option. The size test derives its expected
// numbers from the "Medium" text and these Roboto 12 metrics.
KestoStyleOptionComboBox Combo(QStyle::State state = QStyle::State_Enabled) {
  KestoStyleOptionComboBox option;
  option.rect = QRect(0, 0, 200, 24);
  option.state = state;
  option.subControls = QStyle::SC_All;
  option.currentText = QStringLiteral("Medium");
  option.fontMetrics = QFontMetrics(QFont(QStringLiteral("Roboto"), 12));
  return option;
}

// Takes its setup from ThemedTest. Each test below builds its own KestoStyle.
class KestoStyleHelperComboBoxTest : public ThemedTest {};

// A selected combo box is drawn in the Highlighted group, and one without State_Enabled in the
// Disabled group. In every state the paint reaches all four edges, but the top-left pixel is left
// clear by the rounded ends.
TEST_F(KestoStyleHelperComboBoxTest, CapsuleInTheStateColour) {
  KestoStyle style;
  const struct {
    QStyle::State state;
    KestoPalette::PaletteGroup group;
  } cases[] = {
      {QStyle::State_Enabled, KestoPalette::Normal},
      {QStyle::State_Enabled | QStyle::State_Selected, KestoPalette::Highlighted},
      {QStyle::State_None, KestoPalette::Disabled},
  };
  for (const auto& c : cases) {
    const KestoStyleOptionComboBox option = Combo(c.state);
    QImage image = Canvas(200, 24);
    {
      QPainter painter(&image);
      style.drawComplexControl(QStyle::CC_ComboBox, &option, &painter);
    }
    EXPECT_TRUE(ColorAt(image, 100, 12, ThemeColor(c.group, KestoPalette::ComboBoxBackground))) << int(c.state);
    EXPECT_EQ(PaintedBounds(image), QRect(0, 0, 200, 24));
    EXPECT_FALSE(Painted(image, 0, 0));
  }
}

TEST_F(KestoStyleHelperComboBoxTest, TransparentStyleStillFillsNoneDrawsNothing) {
  KestoStyle style;
  const KestoStyleHelperComboBox helper(&style, style.theme());
  const struct {
    KestoComboBoxBase::BackgroundStyle background;
    bool cleared;
  } cases[] = {
      {KestoComboBoxBase::BackgroundTransparent, true},
      {KestoComboBoxBase::BackgroundStyleNone, false},
  };
  // CompositionMode_Source writes the fill's alpha as it is, so a transparent fill erases the red
  // underneath instead of blending over it. BackgroundStyleNone paints nothing, so the red
  // remains. The corner is outside the capsule and stays red in both cases.
  for (const auto& c : cases) {
    // Drawn in source mode over red: a transparent fill clears the capsule.
    QImage image = Canvas(200, 24, Qt::red);
    KestoStyleOptionComboBox option = Combo();
    option.backgroundStyle = c.background;
    {
      QPainter painter(&image);
      painter.setCompositionMode(QPainter::CompositionMode_Source);
      helper.drawComboBoxShape(&option, &painter, nullptr);
    }
    EXPECT_EQ(Painted(image, 100, 12), !c.cleared) << int(c.background);
    EXPECT_TRUE(Painted(image, 0, 0));  // outside the capsule
  }
}

TEST_F(KestoStyleHelperComboBoxTest, LabelShowsTextAndADownArrowBetweenTheEnds) {
  KestoStyle style;
  KestoStyleOptionComboBox option = Combo();
  // A white ButtonText is set to show that the label takes its colour from the theme, not from the
  // option's palette.
  option.palette.setColor(QPalette::ButtonText, Qt::white);
  QImage image = Canvas(200, 24);
  {
    QPainter painter(&image);
    style.drawControl(QStyle::CE_ComboBoxLabel, &option, &painter);
  }
  const QRect painted = PaintedBounds(image);
  ASSERT_FALSE(painted.isNull());
  // Inside the rounded ends (radius 12): the arrow's column ends at 200 - 12 - 1.
  EXPECT_GE(painted.left(), 12);
  EXPECT_LE(painted.right(), 187);
  EXPECT_FALSE(PaintedBounds(image.copy(171, 0, 17, 24)).isNull());  // the arrow
  EXPECT_FALSE(PaintedBounds(image.copy(12, 0, 140, 24)).isNull());  // the text
  // The arrow's most opaque pixel has the theme's combo-box text colour (not the palette's white).
  const QColor text = ThemeColor(KestoPalette::Normal, KestoPalette::ComboBoxText);
  // Antialiased edges mix with transparency, so only the most opaque arrow pixel is compared with
  // the theme colour. Red and blue must each be within 4.
  QColor densest(Qt::transparent);
  for (int y = 0; y < 24; ++y)
    for (int x = 171; x < 188; ++x)
      if (image.pixelColor(x, y).alpha() > densest.alpha()) densest = image.pixelColor(x, y);
  EXPECT_GT(densest.alpha(), 128);
  EXPECT_LE(std::abs(densest.red() - text.red()), 4) << densest.name().toStdString();
  EXPECT_LE(std::abs(densest.blue() - text.blue()), 4) << densest.name().toStdString();
}

TEST_F(KestoStyleHelperComboBoxTest, SizeAndPreferredSubControls) {
  KestoStyle style;
  KestoStyleOptionComboBox option = Combo();
  // The text width gets 4 added. The height is the larger of 16 and the text height, plus 8, and
  // each end is rounded by half that height. The width adds 1 + 16 for the arrow and 2 × radius
  // for the ends.
  const QSize text = option.fontMetrics.size(0, option.currentText) + QSize(4, 0);
  // The ends are rounded by half the size's own height, whatever the option's rectangle.
  const int height = std::max(16, text.height()) + 8, radius = height / 2;
  const QSize expected(text.width() + 1 + 16 + 2 * radius, height);
  EXPECT_EQ(style.sizeFromContents(QStyle::CT_ComboBox, &option, QSize(1, 1)), expected);
  // The option's own height, whether 0, 4 or 300, must not change the result.
  for (const int current : {0, 4, 300}) {
    KestoStyleOptionComboBox resized = option;
    resized.rect.setHeight(current);
    EXPECT_EQ(style.sizeFromContents(QStyle::CT_ComboBox, &resized, QSize(1, 1)), expected) << current;
  }

  // Moving the rectangle to (5, 3) shows that the preferred sub-control rectangles keep the
  // option's top-left but take the computed size, not the option's 200 by 24. SC_None returns the
  // option rectangle unchanged.
  option.rect.moveTopLeft(QPoint(5, 3));
  const QRect preferred(QPoint(5, 3), expected);
  const auto rect = [&](QStyle::SubControl sc) { return style.subControlRect(QStyle::CC_ComboBox, &option, sc); };
  for (const QStyle::SubControl sc : {QStyle::SC_ComboBoxFrame, QStyle::SC_ComboBoxEditField, QStyle::SC_ComboBoxArrow})
    EXPECT_EQ(rect(sc), preferred) << int(sc);
  EXPECT_EQ(rect(QStyle::SC_None), option.rect);

  // In an editable box the arrow takes the last 12 + 16 columns up to the right edge. The edit
  // field is inset 12 on the left and 12 + 16 on the right.
  option.editable = true;
  EXPECT_EQ(rect(QStyle::SC_ComboBoxFrame), preferred);
  EXPECT_EQ(rect(QStyle::SC_ComboBoxArrow), QRect(QPoint(preferred.right() - 12 - 16, 3), preferred.bottomRight()));
  EXPECT_EQ(rect(QStyle::SC_ComboBoxEditField), preferred.adjusted(12, 0, -(12 + 16), 0));
}

// Fixture with a real QComboBox on its own model, so the popup size can depend on the items.
class StyledCombo : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadTheme();
    fCombo.setStyle(&fStyle);
    fCombo.setModel(&fModel);
    fCombo.resize(200, 24);
  }
  QRect Popup() {
    KestoStyleOptionComboBox option = Combo();
    // The combo box is passed as the widget so its items are measured. The option supplies the 200
    // by 24 rectangle that fixes the popup's top and height.
    return fStyle.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxListBoxPopup, &fCombo);
  }
  void AddItem(const QString& text, bool checkable = false) {
    // The model takes ownership of the item. A checkable row only gets a Checked check state; its
    // flags are left as the item was constructed.
    auto* item = new QStandardItem(text);
    if (checkable) item->setCheckState(Qt::Checked);
    fModel.appendRow(item);
  }

  // First member: the application must exist before the widgets below.
  QApplication* const fApp = App();
  KestoStyle fStyle;
  QStandardItemModel fModel;
  QComboBox fCombo;
};

TEST_F(StyledCombo, PopupIsAsWideAsItsWidestItem) {
  AddItem(QStringLiteral("Short"));
  fCombo.setMinimumWidth(600);
  // A minimum width of 600 widens the popup to 600 even though its only item is short.
  EXPECT_EQ(Popup(), QRect(0, 0, 600, 24));  // never narrower than the box's minimum
  fCombo.setMinimumWidth(0);
  const QRect shortPopup = Popup();
  const QString longText(120, QLatin1Char('W'));
  AddItem(longText);
  const QRect longPopup = Popup();
  // 120 'W's are wider than the 200-pixel box, so the popup has to grow past both the box and the
  // text. Its top and height still come from the option.
  EXPECT_GT(longPopup.width(), fCombo.width());
  EXPECT_GT(longPopup.width(), fCombo.fontMetrics().boundingRect(longText).width());
  EXPECT_GT(longPopup.width(), shortPopup.width());
  EXPECT_EQ(longPopup.top(), 0);
  EXPECT_EQ(longPopup.height(), 24);
}

TEST_F(StyledCombo, CheckableRowsMakeRoomForTheirIndicator) {
  const QString text(60, QLatin1Char('W'));
  AddItem(text);
  const int plain = Popup().width();
  // clear() removes the plain row, so the only difference in the second width is the check state.
  fModel.clear();
  AddItem(text, true);
  EXPECT_GT(Popup().width(), plain);
}

TEST_F(StyledCombo, UserCheckableRows) {
  AddItem(QStringLiteral("Plain"));
  AddItem(QStringLiteral("Checkable"), true);
  // Row 2 is past the end and -1 is before the start, and neither is checkable. A null combo box
  // also gives false.
  EXPECT_FALSE(KestoStyleHelperComboBox::isUserCheckable(&fCombo, 0));
  EXPECT_TRUE(KestoStyleHelperComboBox::isUserCheckable(&fCombo, 1));
  EXPECT_FALSE(KestoStyleHelperComboBox::isUserCheckable(&fCombo, 2));
  EXPECT_FALSE(KestoStyleHelperComboBox::isUserCheckable(&fCombo, -1));
  EXPECT_FALSE(KestoStyleHelperComboBox::isUserCheckable(nullptr, 0));
}

}  // namespace
