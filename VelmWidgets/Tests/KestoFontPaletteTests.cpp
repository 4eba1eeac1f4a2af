// Font entries of a theme and their application to fonts.
#include "KestoFontPalette.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include "KestoFont.h"
#include "VelmDpiUtils.h"

namespace kesto_font_palette_tests {
namespace {

// An unparseable string yields a null document, whose object() is empty.
QJsonObject Parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

// Entries name a role and group, with optional size and weight. ButtonText differs per group.
// PaneHeaderText has only a size and ComboBoxText only a weight. MenuItemText has neither a size
// nor a known weight, and one role is unknown.
const char* const kFonts = R"({"font_palette": [
  {"role": "ButtonText", "group": "Normal", "size": 11, "weight": "Normal"},
  {"role": "ButtonText", "group": "Disabled", "size": 10, "weight": "Normal"},
  {"role": "ButtonText", "group": "Highlighted", "size": 11, "weight": "Black"},
  {"role": "PaneHeaderText", "group": "Normal", "size": 14},
  {"role": "ComboBoxText", "group": "Normal", "weight": "Medium"},
  {"role": "MenuItemText", "group": "Normal", "weight": "Nonsense"},
  {"role": "Unknown", "group": "Normal", "size": 30}
]})";

// A missing key loads successfully, but a non-array value fails. In the array with the bad "x"
// element, the entry before it stays found and the one after it is absent, so loading stops at the
// first bad element without undoing earlier entries.
TEST(KestoFontPalette, LoadAcceptsMissingPaletteAndRejectsBadShapes) {
  KestoFontPalette palette;
  EXPECT_TRUE(palette.loadConfig(Parse("{}")));
  EXPECT_FALSE(palette.loadConfig(Parse(R"({"font_palette": 3})")));
  EXPECT_FALSE(palette.loadConfig(Parse(R"({"font_palette": [
      {"role": "TabBarText", "group": "Normal", "size": 12}, "x",
      {"role": "TabBarText", "group": "Disabled", "size": 12}]})")));
  EXPECT_NE(palette.find(KestoPalette::Normal, KestoPalette::TabBarText), nullptr);
  EXPECT_EQ(palette.find(KestoPalette::Disabled, KestoPalette::TabBarText), nullptr);
  EXPECT_TRUE(palette.loadConfig(Parse(kFonts)));
  EXPECT_EQ(palette.find(KestoPalette::Normal, KestoPalette::MenuItemText), nullptr);  // no size, no known weight
}

// With modifier 2, an expected size s means scaleFontPointSize(s + 2). With widest set, the
// Disabled lookup takes the Highlighted entry's 11 and Black. Entries without a size leave 40,
// entries without a weight leave Light. A missing Highlighted PaneHeaderText returns false and
// changes nothing, while a missing WindowText lookup with widest still returns true.
TEST(KestoFontPalette, AdjustFontAppliesTheEntry) {
  KestoFont::setUserSelectedFontPointSizeModifier(2);
  KestoFontPalette palette;
  ASSERT_TRUE(palette.loadConfig(Parse(kFonts)));
  struct Case {
    KestoPalette::PaletteGroup group;
    KestoPalette::PaletteRole role;
    bool widest;
    bool result;
    int size;    // expected point size before scaling and modifier; 0: unchanged
    int weight;  // expected weight
  };
  const Case cases[] = {
      {KestoPalette::Highlighted, KestoPalette::ButtonText, false, true, 11, QFont::Black},
      {KestoPalette::Disabled, KestoPalette::ButtonText, false, true, 10, QFont::Normal},
      {KestoPalette::Disabled, KestoPalette::ButtonText, true, true, 11, QFont::Black},
      {KestoPalette::Normal, KestoPalette::PaneHeaderText, false, true, 14, QFont::Light},
      {KestoPalette::Normal, KestoPalette::ComboBoxText, false, true, 0, QFont::Medium},
      {KestoPalette::Highlighted, KestoPalette::PaneHeaderText, false, false, 0, QFont::Light},
      {KestoPalette::Normal, KestoPalette::WindowText, true, true, 0, QFont::Light},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.role));
    QFont font("Roboto", 40, QFont::Light);
    EXPECT_EQ(palette.adjustFont(c.group, c.role, font, c.widest), c.result);
    EXPECT_EQ(font.pointSize(), c.size ? VelmDpiUtils::scaleFontPointSize(c.size + 2) : 40);
    EXPECT_EQ(font.weight(), c.weight);
  }
  // The modifier is global, so it is set back to 0 for any later test.
  KestoFont::setUserSelectedFontPointSizeModifier(0);
}

}  // namespace
}  // namespace kesto_font_palette_tests
