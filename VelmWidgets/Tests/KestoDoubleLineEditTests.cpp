// The application's numeric line edit: the base in the main font.
#include <gtest/gtest.h>

#include "KestoDoubleLineEdit.h"
#include "KestoFont.h"
#include "WidgetsTestApp.h"

namespace {

TEST(KestoDoubleLineEditTest, UsesTheMainFontAndKeepsTheBaseDefaults) {
  VelmWidgetsTest::App();
  KestoDoubleLineEdit edit;
  EXPECT_EQ(edit.font().family(), KestoFont::mainFont().family());
  EXPECT_EQ(edit.font().pointSizeF(), KestoFont::mainFont().pointSizeF());
  EXPECT_DOUBLE_EQ(edit.minimum(), 1.0);
  EXPECT_DOUBLE_EQ(edit.maximum(), 100.0);
  EXPECT_EQ(edit.decimals(), 2);
  edit.setValue(12.5);
  EXPECT_EQ(edit.text(), QStringLiteral("12.5"));
}

}  // namespace
