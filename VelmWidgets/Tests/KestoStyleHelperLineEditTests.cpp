// The line-edit painter: the background shape and colour of each border style and state,
// options the style converts, and the styled line edit drawn through the style.
#include "KestoStyleHelperLineEdit.h"

#include <gtest/gtest.h>

#include <QPainter>

#include "KestoLineEdit.h"
#include "KestoStyle.h"
#include "KestoStyleOptionFrame.h"
#include "KestoStyleOptionLineEdit.h"
#include "StylePainterTestSupport.h"

namespace kesto_style_helper_line_edit_tests {
namespace {

using namespace VelmWidgetsTest;

QImage Render(const KestoStyle& style, const QStyleOption& option) {
  QImage image = Canvas(100, 20);
  QPainter painter(&image);
  style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, &painter);
  return image;
}

KestoStyleOptionLineEdit LineEdit(KestoLineEditBase::BorderStyle border, QStyle::State state) {
  KestoStyleOptionLineEdit option;
  option.rect = QRect(0, 0, 100, 20);
  option.state = state;
  option.borderStyle = border;
  return option;
}

class KestoStyleHelperLineEditTest : public ThemedTest {};

TEST_F(KestoStyleHelperLineEditTest, BackgroundColourOfEachBorderStyleAndState) {
  KestoStyle style;
  const QStyle::State enabled = QStyle::State_Enabled;
  const QStyle::State hovered = QStyle::State_Enabled | QStyle::State_MouseOver;
  const struct {
    KestoLineEditBase::BorderStyle border;
    QStyle::State state;
    KestoPalette::PaletteGroup group;
    KestoPalette::PaletteRole role;
  } cases[] = {
      {KestoLineEditBase::BorderNone, enabled, KestoPalette::Normal, KestoPalette::LineEditBackgroundNone},
      {KestoLineEditBase::BorderNone, hovered, KestoPalette::Highlighted, KestoPalette::LineEditBackgroundNone},
      {KestoLineEditBase::BorderNone, QStyle::State_None, KestoPalette::Disabled, KestoPalette::LineEditBackgroundNone},
      {KestoLineEditBase::BorderHighlight, enabled, KestoPalette::Normal, KestoPalette::LineEditBackground},
      {KestoLineEditBase::BorderHighlight, hovered, KestoPalette::Highlighted, KestoPalette::LineEditBackground},
      {KestoLineEditBase::BorderStandard, enabled, KestoPalette::Normal, KestoPalette::TokenBoxBackground},
      {KestoLineEditBase::BorderStandard, QStyle::State_None, KestoPalette::Normal, KestoPalette::TokenBoxBackground},
  };
  for (const auto& c : cases) {
    const QImage image = Render(style, LineEdit(c.border, c.state));
    const QColor expected = ThemeColor(c.group, c.role);
    EXPECT_TRUE(ColorAt(image, 50, 10, expected))
        << int(c.border) << " " << int(c.state) << ": " << image.pixelColor(50, 10).name(QColor::HexArgb).toStdString();
    // The 2-pixel outline has the fill's colour: the edges match the centre.
    EXPECT_TRUE(ColorAt(image, 50, 0, expected)) << int(c.border) << " " << int(c.state);
    EXPECT_TRUE(ColorAt(image, 50, 19, expected)) << int(c.border) << " " << int(c.state);
  }
}

TEST_F(KestoStyleHelperLineEditTest, StandardBorderIsACapsuleOthersHaveSmallCorners) {
  KestoStyle style;
  const QImage capsule = Render(style, LineEdit(KestoLineEditBase::BorderStandard, QStyle::State_Enabled));
  EXPECT_EQ(PaintedBounds(capsule), QRect(0, 0, 100, 20));
  EXPECT_FALSE(Painted(capsule, 0, 0));
  EXPECT_FALSE(Painted(capsule, 2, 2));  // well inside a half-circle end, outside the shape
  EXPECT_FALSE(Painted(capsule, 97, 17));
  EXPECT_TRUE(Painted(capsule, 10, 1));
  // Radius 3: only the outermost corner pixel stays clear.
  const QImage rounded = Render(style, LineEdit(KestoLineEditBase::BorderHighlight, QStyle::State_Enabled));
  EXPECT_FALSE(Painted(rounded, 0, 0));
  EXPECT_TRUE(ColorAt(rounded, 2, 2, ThemeColor(KestoPalette::Normal, KestoPalette::LineEditBackground)));
  EXPECT_TRUE(Painted(rounded, 0, 10));
}

TEST_F(KestoStyleHelperLineEditTest, OtherFrameOptionsAreConverted) {
  KestoStyle style;
  const QColor highlight = ThemeColor(KestoPalette::Normal, KestoPalette::LineEditBackground);
  // A Qt frame option: sunken means the highlight border.
  QStyleOptionFrame frame;
  frame.rect = QRect(0, 0, 100, 20);
  frame.state = QStyle::State_Enabled | QStyle::State_Sunken;
  EXPECT_TRUE(ColorAt(Render(style, frame), 50, 10, highlight));
  frame.state = QStyle::State_Enabled;
  EXPECT_TRUE(PaintedBounds(Render(style, frame)).isNull());  // BorderNone: transparent
  // Another of our frame options: its own fields are never read as a border style (a
  // corner shape of 2 would read as BorderStandard).
  KestoStyleOptionFrame ours;
  ours.rect = QRect(0, 0, 100, 20);
  ours.state = QStyle::State_Enabled;
  ours.cornerShapes = KestoFrame::CornerShapeRoundTopRight;
  EXPECT_TRUE(PaintedBounds(Render(style, ours)).isNull());
  // Not a frame option: nothing.
  QStyleOption plain;
  plain.rect = QRect(0, 0, 100, 20);
  plain.state = QStyle::State_Enabled | QStyle::State_Sunken;
  EXPECT_TRUE(PaintedBounds(Render(style, plain)).isNull());
}

TEST_F(KestoStyleHelperLineEditTest, StyledLineEditPaintsItsPanelThroughTheStyle) {
  KestoStyle style;
  KestoLineEdit edit;
  edit.setStyle(&style);
  edit.resize(120, 24);
  edit.setBorderStyle(KestoLineEditBase::BorderStandard);
  const QImage image = edit.grab().toImage();
  EXPECT_TRUE(ColorAt(image, 4, 12, ThemeColor(KestoPalette::Normal, KestoPalette::TokenBoxBackground)))
      << image.pixelColor(4, 12).name(QColor::HexArgb).toStdString();
}

}  // namespace
}  // namespace kesto_style_helper_line_edit_tests
