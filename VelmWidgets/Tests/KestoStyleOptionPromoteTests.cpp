// Extended style options: defaults, versions, copies and promotion of plain Qt options.
#include "KestoStyleOptionPromote.h"

#include <gtest/gtest.h>

#include "KestoStyleOptionButton.h"
#include "KestoStyleOptionComboBox.h"
#include "KestoStyleOptionFrame.h"
#include "KestoStyleOptionFramePane.h"
#include "KestoStyleOptionLineEdit.h"
#include "KestoStyleOptionSlider.h"
#include "KestoStyleOptionTextEdit.h"
#include "KestoStyleOptionToolButton.h"
#include "KestoStyleOptionViewItem.h"

namespace {

// Promoting a plain QStyleOptionButton fills the scratch and returns it. The scratch carries the
// plain option's text and rect, with the added fields at their defaults: cap style, default
// background role, centred text.
TEST(KestoStyleOptionPromote, PlainButtonPromotesToDefaults) {
  QStyleOptionButton plain;
  plain.text = "OK";
  plain.rect = QRect(1, 2, 30, 40);
  KestoStyleOptionButton scratch;
  scratch.buttonStyle = KestoButton::LinkButtonStyle;  // the scratch's own values are not read
  scratch = KestoStyleOptionButton();
  const KestoStyleOptionButton* promoted = qstyleoption_cast_promote(&plain, scratch);
  ASSERT_EQ(promoted, &scratch);
  EXPECT_EQ(promoted->text, "OK");
  EXPECT_EQ(promoted->rect, QRect(1, 2, 30, 40));
  EXPECT_EQ(promoted->buttonStyle, KestoButton::LeftAndRightCapButtonStyle);
  EXPECT_EQ(promoted->backgroundRole, KestoPalette::DefaultRole);
  EXPECT_EQ(promoted->textAlignment, Qt::AlignHCenter | Qt::AlignVCenter);
}

// An option that is already the extended type is returned itself, not copied into the scratch. Its
// version is 2 and its type stays SO_Button.
TEST(KestoStyleOptionPromote, ExtendedOptionIsUsedItself) {
  KestoStyleOptionButton button;
  button.buttonStyle = KestoButton::TextOnlyStyle;
  button.backgroundRole = KestoPalette::Accent;
  KestoStyleOptionButton scratch;
  EXPECT_EQ(qstyleoption_cast_promote(&button, scratch), &button);
  EXPECT_EQ(button.version, 2);
  EXPECT_EQ(button.type, QStyleOption::SO_Button);
}

// A null input gives null. A combo option cannot become a button option, but it does promote into
// a combo scratch.
TEST(KestoStyleOptionPromote, NullAndOtherTypesGiveNull) {
  KestoStyleOptionButton scratch;
  // The template argument is written out because nullptr carries no option type to deduce it from.
  EXPECT_EQ(qstyleoption_cast_promote<KestoStyleOptionButton>(nullptr, scratch), nullptr);
  const QStyleOptionComboBox combo;
  EXPECT_EQ(qstyleoption_cast_promote(&combo, scratch), nullptr);
  KestoStyleOptionComboBox comboScratch;
  EXPECT_EQ(qstyleoption_cast_promote(&combo, comboScratch), &comboScratch);
}

// Copy construction keeps the version and the added fields as well as the base ones. The default
// checks below pin each extended option's initial values.
TEST(KestoStyleOptionPromote, CopiesKeepVersionAndAddedFields) {
  KestoStyleOptionToolButton tool;
  tool.growIconOnHover = true;
  tool.tintRole = KestoPalette::Checkbox;
  tool.text = "t";
  const KestoStyleOptionToolButton copy(tool);
  EXPECT_EQ(copy.version, 2);
  EXPECT_TRUE(copy.growIconOnHover);
  EXPECT_EQ(copy.tintRole, KestoPalette::Checkbox);
  EXPECT_EQ(copy.text, "t");
  EXPECT_EQ(KestoStyleOptionToolButton().iconTintings.toInt(), 240);
  EXPECT_EQ(KestoStyleOptionViewItem().iconTintings.toInt(), 240);
  EXPECT_FALSE(KestoStyleOptionSlider().handleActive);
  EXPECT_TRUE(KestoStyleOptionSlider().grooveGradientStops.isEmpty());
  // A frame's default corner radius is the largest int value.
  EXPECT_EQ(KestoStyleOptionFrame().cornerRadius, 2147483647);

  KestoStyleOptionFramePane pane;
  pane.paneState = KestoFramePane::PaneStateSelected;
  pane.cornerShapes = KestoFrame::CornerShapeRoundTop;
  const KestoStyleOptionFramePane paneCopy(pane);
  // The pane option reports version 3, one above the other extended options checked here.
  EXPECT_EQ(paneCopy.version, 3);
  EXPECT_EQ(paneCopy.paneState, KestoFramePane::PaneStates(KestoFramePane::PaneStateSelected));
  EXPECT_EQ(paneCopy.cornerShapes, KestoFrame::CornerShapes(KestoFrame::CornerShapeRoundTop));
}

// Within the frame family, a pane promoted to a frame is returned itself. A line edit promoted to
// a frame goes into the scratch with only frame fields copied. A plain frame asked for as a pane
// or line edit goes into that scratch. A line edit asked for as a text edit also goes into the
// scratch.
TEST(KestoStyleOptionPromote, FrameFamilyTellsItsMembersApart) {
  KestoStyleOptionFramePane pane;
  pane.hudOverlay = true;
  KestoStyleOptionFrame frameScratch;
  EXPECT_EQ(qstyleoption_cast_promote(&pane, frameScratch), &pane);  // a pane is a frame

  KestoStyleOptionLineEdit lineEdit;
  lineEdit.lineWidth = 3;
  const KestoStyleOptionFrame* asFrame = qstyleoption_cast_promote(&lineEdit, frameScratch);
  ASSERT_EQ(asFrame, &frameScratch);  // only the frame part is taken
  EXPECT_EQ(asFrame->lineWidth, 3);
  // The value read here is the scratch's default, since the line edit's own value is never set in
  // this test.
  EXPECT_FALSE(asFrame->hudOverlay);

  KestoStyleOptionFramePane paneScratch;
  KestoStyleOptionFrame frame;
  frame.hudOverlay = true;
  EXPECT_EQ(qstyleoption_cast_promote(&frame, paneScratch), &paneScratch);
  KestoStyleOptionLineEdit lineScratch;
  EXPECT_EQ(qstyleoption_cast_promote(&lineEdit, lineScratch), &lineEdit);
  EXPECT_EQ(qstyleoption_cast_promote(&frame, lineScratch), &lineScratch);
  KestoStyleOptionTextEdit textScratch;
  EXPECT_EQ(qstyleoption_cast_promote(&lineEdit, textScratch), &textScratch);
}

// Converting a plain QStyleOptionFrame: State_Sunken gives BorderHighlight, otherwise BorderNone.
// Line widths and shape carry over unchanged, and the version becomes the extended Version.
TEST(KestoStyleOptionPromote, LineEditFromFrame) {
  for (const bool sunken : {false, true}) {
    QStyleOptionFrame frame;
    frame.state = sunken ? QStyle::State_Sunken : QStyle::State_None;
    frame.lineWidth = 2;
    frame.midLineWidth = 1;
    frame.frameShape = QFrame::StyledPanel;
    const KestoStyleOptionLineEdit lineEdit(frame);
    EXPECT_EQ(lineEdit.borderStyle, sunken ? KestoLineEditBase::BorderHighlight : KestoLineEditBase::BorderNone);
    EXPECT_EQ(lineEdit.lineWidth, 2);
    EXPECT_EQ(lineEdit.midLineWidth, 1);
    EXPECT_EQ(lineEdit.frameShape, QFrame::StyledPanel);
    EXPECT_EQ(lineEdit.version, KestoStyleOptionLineEdit::Version);
  }
}

}  // namespace
