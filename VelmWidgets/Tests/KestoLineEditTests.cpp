// The application's line edit: the base in the main font.
#include <gtest/gtest.h>

#include "KestoFont.h"
#include "KestoLineEdit.h"
#include "WidgetsTestApp.h"

namespace {

TEST(KestoLineEditTest, UsesTheMainFontAndKeepsTheBaseDefaults) {
  VelmWidgetsTest::App();
  KestoLineEdit edit;
  EXPECT_EQ(edit.font().family(), KestoFont::mainFont().family());
  EXPECT_EQ(edit.font().pointSizeF(), KestoFont::mainFont().pointSizeF());
  EXPECT_EQ(edit.borderStyle(), KestoLineEditBase::BorderNone);
  EXPECT_TRUE(edit.excludeLocaleGroupSeparator());
  EXPECT_TRUE(edit.inherits("KestoLineEditBase"));
}

}  // namespace
