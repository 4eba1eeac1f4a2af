// The shared styling of the line and text edits: state brushes, text palettes, underline.
#include <gtest/gtest.h>

#include "KestoLineEditStyling.h"
#include "LineEditTestSupport.h"
#include "WidgetsTestApp.h"

namespace {

using VelmWidgetsTest::ScopedLineEditColors;

// textBrush and paletteWithTextBrush give disabled priority over highlighted. The palette version
// writes a solid brush into every colour group, overriding even a preset disabled green, and
// leaves other roles such as Window as they were.
TEST(KestoLineEditStylingTest, StateColourPutsDisabledBeforeHighlighted) {
  VelmWidgetsTest::App();
  const ScopedLineEditColors colors;
  struct Case {
    bool highlighted;
    bool disabled;
    QColor expected;
  };
  const Case cases[] = {
      {false, false, ScopedLineEditColors::kNormal},
      {true, false, ScopedLineEditColors::kHighlighted},
      {false, true, ScopedLineEditColors::kDisabled},
      {true, true, ScopedLineEditColors::kDisabled},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KestoLineEditStyling::textBrush(c.highlighted, c.disabled).color(), c.expected);
    QPalette base;
    base.setColor(QPalette::Disabled, QPalette::Text, Qt::green);
    base.setColor(QPalette::Window, Qt::blue);
    const QPalette palette = KestoLineEditStyling::paletteWithTextBrush(base, c.highlighted, c.disabled);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      EXPECT_EQ(palette.color(group, QPalette::Text), c.expected) << group;
      EXPECT_EQ(palette.brush(group, QPalette::Text).style(), Qt::SolidPattern);
    }
    EXPECT_EQ(palette.color(QPalette::Window), QColor(Qt::blue));  // other roles untouched
  }
}

// underlined toggles only the underline flag; bold and point size survive, and turning it back off
// yields a font equal to the original.
TEST(KestoLineEditStylingTest, UnderlineChangesNothingElse) {
  VelmWidgetsTest::App();
  QFont font(QStringLiteral("Roboto"), 13);
  font.setBold(true);
  const QFont on = KestoLineEditStyling::underlined(font, true);
  EXPECT_TRUE(on.underline());
  EXPECT_TRUE(on.bold());
  EXPECT_EQ(on.pointSize(), 13);
  EXPECT_EQ(KestoLineEditStyling::underlined(on, false), font);
}

}  // namespace
