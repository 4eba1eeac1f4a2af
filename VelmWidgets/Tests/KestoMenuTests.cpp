// Styled menus and the menu bar: class identity for the style, the menu font and layout
// direction through every submenu, and the native menu bar.
#include "KestoMenu.h"

#include <gtest/gtest.h>

#include <QAction>

#include <memory>

#include "KestoFont.h"
#include "KestoMenuBar.h"
#include "VelmStyledMenu.h"
#include "WidgetsTestApp.h"

namespace {

class KestoMenuTest : public ::testing::Test {
 protected:
  void SetUp() override { VelmWidgetsTest::App(); }
};

TEST_F(KestoMenuTest, StyledMenuCarriesTheMainFontAndLeftToRightThroughItsSubmenus) {
  QWidget owner;
  owner.setLayoutDirection(Qt::RightToLeft);
  KestoMenu* menu = VelmWidgetsCreateStyledMenu("File", &owner);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->parent(), &owner);
  EXPECT_EQ(menu->title(), "File");
  EXPECT_TRUE(menu->inherits("KestoMenu"));
  EXPECT_EQ(menu->font().pointSize(), KestoFont::mainFontSize());
  EXPECT_EQ(menu->layoutDirection(), Qt::LeftToRight);

  // Submenus made as children, and one that is only reachable through its action.
  QMenu* recent = menu->addMenu("Recent");
  QMenu* deeper = recent->addMenu("Deeper");
  auto detached = std::make_unique<QMenu>("Detached");
  menu->addMenu(detached.get());
  for (QMenu* sub : {recent, deeper, detached.get()}) {
    sub->setFont(KestoFont(5));
    sub->setLayoutDirection(Qt::RightToLeft);
  }
  VelmWidgetsInitStyledMenu(*menu);
  for (QMenu* sub : {recent, deeper, detached.get()}) {
    SCOPED_TRACE(sub->title().toStdString());
    EXPECT_EQ(sub->font().pointSize(), KestoFont::mainFontSize());
    EXPECT_EQ(sub->layoutDirection(), Qt::LeftToRight);
  }
}

TEST_F(KestoMenuTest, MenuFormsKeepTitleAndParent) {
  QWidget owner;
  KestoMenu plain(&owner);
  KestoMenu titled("Edit", &owner);
  EXPECT_EQ(plain.parent(), &owner);
  EXPECT_TRUE(plain.title().isEmpty());
  EXPECT_EQ(titled.title(), "Edit");
}

TEST_F(KestoMenuTest, MenuBarAsksForTheNativeBar) {
  QWidget window;
  KestoMenuBar bar(&window);
  EXPECT_TRUE(bar.inherits("KestoMenuBar"));
  // The off-screen platform offers no native bar, so the bar stays in the window with its menus.
  EXPECT_FALSE(bar.isNativeMenuBar());
  QMenu* file = bar.addMenu("File");
  EXPECT_EQ(bar.actions().size(), 1);
  EXPECT_EQ(bar.actions().first()->menu(), file);
}

}  // namespace
