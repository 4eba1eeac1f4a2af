// The check box: the check-box base on the main font.
#include "KestoCheckBox.h"

#include <gtest/gtest.h>

#include "KestoFont.h"
#include "WidgetsTestApp.h"

namespace {

TEST(KestoCheckBoxTest, UsesTheMainFontAndTheBaseBehaviour) {
  VelmWidgetsTest::App();
  QWidget parent;
  KestoCheckBox box(&parent);
  EXPECT_EQ(box.font(), KestoFont::mainFont());
  EXPECT_TRUE(box.testAttribute(Qt::WA_LayoutUsesWidgetRect));
  box.setEnabled(false);
  EXPECT_TRUE(box.testAttribute(Qt::WA_TransparentForMouseEvents));
}

}  // namespace
