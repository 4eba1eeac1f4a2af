// The shared colour table: lookups, colour parsing, palette adjustment and saving.
#include "KestoColorPalette.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonObject Parse(const char* json) { return QJsonDocument::fromJson(json).object(); }

TEST(KestoColorPalette, MissingPairIsSolidRed) {
  const QBrush brush = KestoColorPalette::brush(KestoPalette::Normal, KestoPalette::DefaultRole);
  EXPECT_EQ(brush.color(), QColor(Qt::red));
  EXPECT_EQ(brush.style(), Qt::SolidPattern);
}

TEST(KestoColorPalette, LookupColorForms) {
  const KestoColorPalette palette;
  const QJsonObject aliases = Parse(R"({"a": [1, 2, 3], "bad": 5})");
  struct Case {
    const char* json;
    QColor expected;  // invalid: no colour
  };
  const Case cases[] = {
      {R"(["a"])", QColor(1, 2, 3)},
      {R"([[12]])", QColor(12, 12, 12)},
      {R"([[4, 5, 6]])", QColor(4, 5, 6)},
      {R"([[4, 5, 6, 7]])", QColor(4, 5, 6, 7)},
      {R"([[4, 5, 6, 7, 8]])", QColor(4, 5, 6, 7)},
      {R"([[300, 0, 0]])", QColor()},
      {R"([[-1]])", QColor()},
      {R"([[1, 2]])", QColor()},
      {R"([[]])", QColor()},
      {R"(["missing"])", QColor()},
      {R"(["bad"])", QColor()},
      {R"([7])", QColor()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    const QJsonValue value = QJsonDocument::fromJson(c.json).array().at(0);
    const QColor color = palette.lookupColor(aliases, value);
    EXPECT_EQ(color.isValid(), c.expected.isValid());
    if (c.expected.isValid()) {
      EXPECT_EQ(color, c.expected);
    }
  }
}

TEST(KestoColorPalette, LoadSkipsBadEntriesAndKeepsEarlierValues) {
  KestoColorPalette palette;
  KestoColorPalette::setColor(KestoPalette::Normal, KestoPalette::SliderHandle, QColor(9, 9, 9));
  EXPECT_TRUE(palette.loadConfig(Parse(R"({
    "color_aliases": {"x": [20, 30, 40]},
    "color_palette": [
      {"role": "SliderHandle", "group": "Normal", "color": [300, 0, 0]},
      {"role": "SliderHandle", "group": "Disabled", "color": "nope"},
      {"role": "NoSuchRole", "group": "Normal", "color": "x"},
      {"role": "SliderValue", "group": "Sideways", "color": "x"},
      {"role": "SliderValue", "group": "Highlighted", "color": "x"}
    ]})")));
  EXPECT_EQ(KestoColorPalette::color(KestoPalette::Normal, KestoPalette::SliderHandle), QColor(9, 9, 9));
  EXPECT_EQ(KestoColorPalette::color(KestoPalette::Highlighted, KestoPalette::SliderValue), QColor(20, 30, 40));
}

TEST(KestoColorPalette, LoadStopsAtNonObjectAndFailsWithoutPalette) {
  KestoColorPalette palette;
  EXPECT_FALSE(palette.loadConfig(Parse(R"({"color_palette": {}})")));
  EXPECT_FALSE(palette.loadConfig(Parse(R"({})")));
  EXPECT_FALSE(palette.loadConfig(Parse(R"({"color_palette": []})")));
  EXPECT_FALSE(palette.loadConfig(Parse(R"({"color_palette": [
      {"role": "SplitterHandle", "group": "Normal", "color": [1]}, 3,
      {"role": "SplitterHandle", "group": "Disabled", "color": [2]}]})")));
  EXPECT_EQ(KestoColorPalette::color(KestoPalette::Normal, KestoPalette::SplitterHandle), QColor(1, 1, 1));
  EXPECT_NE(KestoColorPalette::color(KestoPalette::Disabled, KestoPalette::SplitterHandle), QColor(2, 2, 2));
}

TEST(KestoColorPalette, AdjustPaletteChoosesGroupsAndLeavesMissingEntries) {
  const KestoColorPalette palette;
  const auto role = KestoPalette::ProgressBarGroove;  // Normal and Disabled only
  KestoColorPalette::setColor(KestoPalette::Normal, role, QColor(10, 10, 10));
  KestoColorPalette::setColor(KestoPalette::Disabled, role, QColor(20, 20, 20));
  QPalette qt;
  qt.setColor(QPalette::All, QPalette::Base, QColor(1, 2, 3));
  palette.adjustPalette(KestoPalette::Highlighted, role, QPalette::Base, qt);
  EXPECT_EQ(qt.color(QPalette::Active, QPalette::Base), QColor(10, 10, 10));
  EXPECT_EQ(qt.color(QPalette::Inactive, QPalette::Base), QColor(10, 10, 10));
  EXPECT_EQ(qt.color(QPalette::Disabled, QPalette::Base), QColor(20, 20, 20));

  KestoColorPalette::setColor(KestoPalette::Highlighted, role, QColor(30, 30, 30));
  palette.adjustPalette(KestoPalette::Highlighted, role, QPalette::Base, qt);
  EXPECT_EQ(qt.color(QPalette::Active, QPalette::Base), QColor(30, 30, 30));
  palette.adjustPalette(KestoPalette::Normal, role, QPalette::Base, qt);
  EXPECT_EQ(qt.color(QPalette::Active, QPalette::Base), QColor(10, 10, 10));

  QPalette untouched;
  untouched.setColor(QPalette::All, QPalette::Base, QColor(1, 2, 3));
  palette.adjustPalette(KestoPalette::Normal, KestoPalette::DefaultRole, QPalette::Base, untouched);
  EXPECT_EQ(untouched.color(QPalette::Active, QPalette::Base), QColor(1, 2, 3));
  EXPECT_EQ(untouched.color(QPalette::Disabled, QPalette::Base), QColor(1, 2, 3));
}

TEST(KestoColorPalette, SavedDocumentLoadsBackToTheSameColours) {
  KestoColorPalette palette;
  KestoColorPalette::setColor(KestoPalette::Normal, KestoPalette::ButtonText, QColor(11, 22, 33));
  QJsonObject theme;
  ASSERT_TRUE(palette.saveConfig(theme));
  EXPECT_EQ(theme["color_aliases"].toObject()["ButtonTextNormalColor"].toArray(), (QJsonArray{11, 22, 33}));
  const QHash<KestoColorPalette::Key, QBrush> saved = KestoColorPalette::mBrushes;
  KestoColorPalette::setColor(KestoPalette::Normal, KestoPalette::ButtonText, QColor(0, 0, 0));
  ASSERT_TRUE(palette.loadConfig(theme));
  for (auto it = saved.constBegin(); it != saved.constEnd(); ++it) {
    const QColor expected = it.value().color();
    EXPECT_EQ(KestoColorPalette::mBrushes.value(it.key()).color(), QColor(expected.red(), expected.green(), expected.blue()));
  }
}

}  // namespace
