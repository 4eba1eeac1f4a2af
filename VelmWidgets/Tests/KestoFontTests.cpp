// The font ladder, the user size modifier, font registration and setting fonts on widget trees.
#include "KestoFont.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include "VelmDpiUtils.h"
#include "WidgetsTestApp.h"

namespace {

// Widgets that keep their own fonts, by class name as the font helper sees them.
class KestoButton : public QPushButton {
  Q_OBJECT
  Q_PROPERTY(int buttonStyle READ buttonStyle)

 public:
  // The style is exposed as a property, so code that holds only a QWidget can read it by name.
  // Tests use 4 and 0.
  explicit KestoButton(int style, QWidget* parent) : QPushButton(parent), fStyle(style) {}
  int buttonStyle() const { return fStyle; }

 private:
  int fStyle;
};

// Q_OBJECT gives this class its own class name at run time, which needs the moc output included at
// the end of this file.
class KestoGroupLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;
};

// The size modifier is static state shared by all fonts. It is reset before and after each test so
// one test's value cannot leak into another.
class KestoFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VelmWidgetsTest::App();
    KestoFont::setUserSelectedFontPointSizeModifier(0);
  }
  void TearDown() override { KestoFont::setUserSelectedFontPointSizeModifier(0); }
};

// For modifiers 0, 2 and 4, each rung's size is scaleFontPointSize(base + modifier), while the
// immutable size ignores the modifier. Each cached font has the rung's size, the expected family
// and normal weight.
TEST_F(KestoFontTest, LadderSizesFollowTheModifierUnlessImmutable) {
  struct Rung {
    int (*size)();
    int (*immutable)();
    QFont& (*font)();
    int base;
  };
  const Rung rungs[] = {
      {&KestoFont::extraSmallFontSize, &KestoFont::extraSmallFontSizeImmutable, &KestoFont::extraSmallFont, 8},
      {&KestoFont::smallFontSize, &KestoFont::smallFontSizeImmutable, &KestoFont::smallFont, 9},
      {&KestoFont::smallFontPlusSize, &KestoFont::smallFontPlusSizeImmutable, &KestoFont::smallFontPlus, 10},
      {&KestoFont::mainFontSize, &KestoFont::mainFontSizeImmutable, &KestoFont::mainFont, 11},
      {&KestoFont::fontPlusSize, &KestoFont::fontPlusSizeImmutable, &KestoFont::fontPlus, 12},
      {&KestoFont::largeFontSize, &KestoFont::largeFontSizeImmutable, &KestoFont::largeFont, 13},
      {&KestoFont::largeFontPlusSize, &KestoFont::largeFontPlusSizeImmutable, &KestoFont::largeFontPlus, 14},
      {&KestoFont::extraLargeFontSize, &KestoFont::extraLargeFontSizeImmutable, &KestoFont::extraLargeFont, 18},
  };
  for (const int modifier : {0, 2, 4}) {
    KestoFont::setUserSelectedFontPointSizeModifier(modifier);
    for (const Rung& rung : rungs) {
      SCOPED_TRACE(rung.base);
      EXPECT_EQ(rung.size(), VelmDpiUtils::scaleFontPointSize(rung.base + modifier));
      EXPECT_EQ(rung.immutable(), VelmDpiUtils::scaleFontPointSize(rung.base));
      EXPECT_EQ(rung.font().pointSize(), rung.size());
      EXPECT_EQ(rung.font().family(), "Roboto");
      EXPECT_EQ(rung.font().weight(), QFont::Normal);
    }
  }
}

// Values other than 0, 2 and 4 are ignored and the previous 2 stays, so the main size is
// scaleFontPointSize(11 + 2) = scaleFontPointSize(13).
TEST_F(KestoFontTest, ModifierAcceptsOnlyZeroTwoOrFour) {
  KestoFont::setUserSelectedFontPointSizeModifier(2);
  for (const int rejected : {3, -2, 1, 6}) {
    KestoFont::setUserSelectedFontPointSizeModifier(rejected);
    EXPECT_EQ(KestoFont::userSelectedFontPointSizeModifier(), 2);
  }
  EXPECT_EQ(KestoFont::mainFontSize(), VelmDpiUtils::scaleFontPointSize(13));
  EXPECT_EQ(KestoFont::mainFontSizeImmutable(), VelmDpiUtils::scaleFontPointSize(11));
}

// Constructors add the modifier to the given size without DPI scaling: no size gives 11 + 4 = 15,
// 9 gives 13, and 10 gives 14. They also set the quality and antialias strategies.
TEST_F(KestoFontTest, ConstructorsAddTheModifier) {
  KestoFont::setUserSelectedFontPointSizeModifier(4);
  EXPECT_EQ(KestoFont().pointSize(), 15);
  EXPECT_EQ(KestoFont(9).pointSize(), 13);
  const KestoFont other("Other", 10);
  EXPECT_EQ(other.family(), "Other");
  EXPECT_EQ(other.pointSize(), 14);
  EXPECT_FALSE(other.italic());
  EXPECT_TRUE(other.styleStrategy() & QFont::PreferQuality);
  EXPECT_TRUE(other.styleStrategy() & QFont::PreferAntialias);
}

// Fonts are cached by point size and handed out by reference, so the same size returns the same
// object. After the modifier changes, the immutable main font is the entry cached earlier at
// modifier 0.
TEST_F(KestoFontTest, CachedFontsAreSharedUntilUnloaded) {
  QFont* first = &KestoFont::mainFont();
  EXPECT_EQ(&KestoFont::mainFont(), first);
  EXPECT_EQ(&KestoFont::getFontImpl(KestoFont::mainFontSize()), first);
  KestoFont::setUserSelectedFontPointSizeModifier(2);
  EXPECT_NE(&KestoFont::mainFont(), first);
  EXPECT_EQ(&KestoFont::mainFontImmutable(), first);  // both sizes stay cached
  KestoFont::unloadApplicationFonts();
  EXPECT_EQ(KestoFont::mainFontImmutable().pointSize(), VelmDpiUtils::scaleFontPointSize(11));
}

// Loading registers 12 font files from resources. QFontInfo checks the family actually resolved
// rather than just the one requested. Unloading clears both the ids and the initialised flag.
TEST_F(KestoFontTest, LoadsRobotoFromResourcesAndUnloads) {
  ASSERT_TRUE(KestoFont::loadApplicationFonts());
  EXPECT_TRUE(KestoFont::kFontsInitialized);
  EXPECT_EQ(KestoFont::sFontIDs.size(), 12);
  EXPECT_TRUE(QFontDatabase::families().contains("Roboto"));
  EXPECT_EQ(QFontInfo(KestoFont::mainFont()).family(), "Roboto");
  const QFontDatabase::WritingSystem latin = QFontDatabase::Latin;
  EXPECT_TRUE(QFontDatabase::families(latin).contains("Roboto"));
  EXPECT_TRUE(QFontDatabase::styles("Roboto").contains("Black"));

  KestoFont::unloadApplicationFonts();
  EXPECT_FALSE(KestoFont::kFontsInitialized);
  EXPECT_TRUE(KestoFont::sFontIDs.isEmpty());
}

// plain and inner are reparented to root by the layout, and nested sits one level deeper. setFont
// must reach all of them and the style-0 button. The style-4 button keeps its own size 5, and the
// group label never gets a font of its own. A null root must simply return.
TEST_F(KestoFontTest, SetFontReachesDescendantsExceptWidgetsWithTheirOwnFonts) {
  QWidget root;
  auto* layout = new QVBoxLayout(&root);
  auto* plain = new QLabel("plain");
  auto* inner = new QWidget;
  auto* nested = new QLabel("nested", inner);
  auto* textOnly = new KestoButton(4, &root);
  auto* capped = new KestoButton(0, &root);
  auto* group = new KestoGroupLabel("group", &root);
  layout->addWidget(plain);
  layout->addWidget(inner);
  textOnly->setFont(KestoFont(5));

  const QFont font = KestoFont(17);
  KestoFont::setFont(font, &root);
  EXPECT_EQ(root.font().pointSize(), 17);
  EXPECT_EQ(plain->font().pointSize(), 17);
  EXPECT_EQ(nested->font().pointSize(), 17);
  EXPECT_EQ(capped->font().pointSize(), 17);
  EXPECT_EQ(textOnly->font().pointSize(), 5);
  EXPECT_FALSE(group->testAttribute(Qt::WA_SetFont));
  KestoFont::setFont(font, static_cast<QWidget*>(nullptr));
}

}  // namespace

#include "KestoFontTests.moc"
