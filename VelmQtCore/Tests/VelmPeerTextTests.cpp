// Text from outside: what breaks a line, the length of one drawn character, spaces
// collapsed in a name, and release notes made fit for Qt's Markdown reader.
#include "VelmPeerText.h"

#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include "QtTestApp.h"

namespace {

using T = VelmPeerText;

const QString kMark(QChar(0x0301));  // combining acute accent

TEST(VelmPeerText, CharactersThatBreakALine) {
  const struct {
    char32_t code;
    bool breaks;
  } cases[] = {
      {0x00, true},   {0x0A, true},   {0x1B, true},   {0x1F, true},   {0x20, false},  {0x7E, false},
      {0x7F, true},   {0x85, true},   {0x9F, true},   {0xA0, false},  {0x061B, false}, {0x061C, true},
      {0x200D, false}, {0x200E, true}, {0x200F, true}, {0x2027, false}, {0x2028, true}, {0x2029, true},
      {0x202A, true}, {0x202E, true}, {0x202F, false}, {0x2065, false}, {0x2066, true}, {0x2069, true},
      {0x206A, false}, {0x1F4F7, false},
  };
  for (const auto& c : cases) EXPECT_EQ(T::breaksALine(c.code), c.breaks) << std::hex << static_cast<unsigned>(c.code);
}

TEST(VelmPeerText, DrawnCharactersAreMeasuredAndCutWhole) {
  const QString family = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");  // one character of 8 units
  const QString piled = "a" + kMark.repeated(5000);
  const struct {
    const char* name;
    QString text;
    int longest;
    QString bounded;
  } cases[] = {
      {"empty", QString(), 0, QString()},
      {"plain", "Velm Sovenn", 1, "Velm Sovenn"},
      {"emoji sequence", "x" + family + "y", 8, "x" + family + "y"},
      {"marks at the bound", "a" + kMark.repeated(31) + "b", 32, "a" + kMark.repeated(31) + "b"},
      {"marks past it", "a" + kMark.repeated(32) + "b", 33, "a" + kMark.repeated(31) + "b"},
      {"a pile on each letter", piled + " " + piled, 5001, "a" + kMark.repeated(31) + " a" + kMark.repeated(31)},
      // A cut never splits a surrogate pair: the musical combining stem is two units.
      {"marks of two units", "a" + QString::fromUtf16(u"\U0001D165").repeated(40), 81,
       "a" + QString::fromUtf16(u"\U0001D165").repeated(15)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(T::longestCluster(c.text), c.longest);
    const QString bounded = T::boundClusters(c.text);
    EXPECT_EQ(bounded, c.bounded);
    EXPECT_LE(T::longestCluster(bounded), T::kMaxClusterUnits);
    EXPECT_EQ(T::namesOneLine(c.text), c.longest <= T::kMaxClusterUnits);
  }
  EXPECT_FALSE(T::namesOneLine(QString::fromUtf16(u"Velm\u200FSovenn")));
  EXPECT_FALSE(T::namesOneLine(QString::fromUtf16(u"Velm\u0085")));
}

TEST(VelmPeerText, SpacesInANameCollapse) {
  const struct {
    const char16_t* text;
    const char16_t* collapsed;
  } cases[] = {
      {u"Velm Sovenn", u"Velm Sovenn"},
      {u"  Velm \t Sovenn  ", u"Velm Sovenn"},
      {u"Velm Sovenn\u3000\u3000\u3000\u3000Quit anyway?", u"Velm Sovenn Quit anyway?"},
      {u"Velm\u2003\u2003\u00A0\u202F\u205FSovenn", u"Velm Sovenn"},
      {u"Velm\u2800\u2800\u3164\u115F\uFFA0Sovenn", u"Velm Sovenn"},
      {u"\u3000", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(T::collapsedSpaces(QString::fromUtf16(c.text)), QString::fromUtf16(c.collapsed));
}

// A character that draws nothing makes a name read as another's; where it does a joiner's
// or a selector's work it draws something, and the name stays.
TEST(VelmPeerText, ANameHidingACharacterIsNoName) {
  const struct {
    const char* name;
    const char16_t* text;
    bool names;
  } cases[] = {
      {"plain", u"Velm Evil 2024", true},
      {"word joiner", u"Velm Evil\u2060 2024", false},
      {"byte order mark", u"Velm\uFEFF Evil 2024", false},
      {"soft hyphen", u"Velm Ev\u00ADil 2024", false},
      {"zero-width space", u"Velm Evil\u200B 2024", false},
      {"zero-width joiner between letters", u"Velm Evil\u200D 2024", false},
      {"zero-width non-joiner between Latin letters", u"Velm Ev\u200Cil 2024", false},
      {"tag characters", u"Velm Evil\U000E0001\U000E0041\U000E007F 2024", false},
      {"combining grapheme joiner", u"Velm Evil\u034F 2024", false},
      {"Mongolian vowel separator", u"Velm Evil\u180E 2024", false},
      {"invisible times", u"Velm Evil\u2062 2024", false},
      {"interlinear annotation", u"Velm \uFFF9Evil\uFFFB 2024", false},
      {"Hangul filler", u"Velm Evil\u3164 2024", false},
      {"musical formatting", u"Velm Evil\U0001D173 2024", false},
      {"a selector after a Latin letter", u"Velm Evil\uFE0F 2024", false},
      {"a selector after a digit that is no keycap", u"Velm Evil 2024\uFE0F", false},
      {"a selector at the start", u"\uFE0FVelm Evil 2024", false},
      {"an emoji joiner at the end", u"Velm \U0001F468\u200D", false},
      {"a non-joiner before a letter that does not join", u"\u0628\u200C\u0627\u200C", false},
      // At work: they draw the name differently.
      {"a non-joiner between Persian letters", u"\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645", true},
      {"a non-joiner after a mark between joining letters", u"\u0628\u064E\u200C\u0628", true},
      {"a joiner after a virama", u"\u0915\u094D\u200D\u0937", true},
      {"a non-joiner after a virama", u"\u0915\u094D\u200C\u0937", true},
      {"an emoji sequence", u"Velm \U0001F468\u200D\U0001F469\u200D\U0001F467", true},
      {"an emoji sequence with a skin tone", u"\U0001F469\U0001F3FD\u200D\U0001F4BB", true},
      {"an emoji's presentation", u"Velm \u2764\uFE0F 2024", true},
      {"a keycap", u"Velm 1\uFE0F\u20E3", true},
      {"an ideograph's variant", u"\u845B\U000E0100\u57CE", true},
      {"a Mongolian letter's variant", u"\u1820\u180B", true},
      {"an Arabic number sign over digits", u"\u0600\u0661\u0662", true},
      {"other scripts", u"Velm Caf\u00E9 \u65E5\u672C \u05D0\u05D1 \uD55C\uAD6D", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = QString::fromUtf16(c.text);
    EXPECT_EQ(T::hidesNothing(text), c.names);
    const QString shown = T::shownName(text);
    EXPECT_TRUE(T::hidesNothing(shown) && T::namesOneLine(shown)) << shown.toStdString();
    if (c.names) {
      EXPECT_EQ(shown, text);
    }
  }
  for (const char32_t code : {U'\u00AD', U'\u200B', U'\u2060', U'\uFEFF', U'\U000E0020', U'\u115F', U'\uFE00'})
    EXPECT_TRUE(T::drawsNothing(code)) << std::hex << static_cast<unsigned>(code);
  for (const char32_t code : {U'a', U' ', U'\u00A0', U'\u0600', U'\u3000', U'\U0001F468'})
    EXPECT_FALSE(T::drawsNothing(code)) << std::hex << static_cast<unsigned>(code);
}

// A name inside a sentence is one line of its own words: what pads it, breaks its line or
// hides in it goes, and a long one is cut.
TEST(VelmPeerText, ANameShownInASentence) {
  const QString longName = "Velm " + QString(200, u'x');
  const struct {
    const char* name;
    QString text;
    QString shown;
  } cases[] = {
      {"plain", "Velm Sovenn 2024", "Velm Sovenn 2024"},
      {"wide spaces", "Velm Padded" + QString(60, QChar(0x3000)) + "Nothing will be lost.",
       "Velm Padded Nothing will be lost."},
      {"wide spaces between hidden ones",
       "Velm Padded" + QString::fromUtf16(u"\u3000\u200B\u3000\u2060\u3000\uFEFF").repeated(20) + "Quit anyway?",
       "Velm Padded Quit anyway?"},
      {"blank fillers and hidden ones", QString::fromUtf16(u"Velm\u2800\u200B\u2800\u00AD\u3164Padded"), "Velm Padded"},
      {"line ends and tabs", "Velm\n\nPadded\r\n\tQuit anyway?", "Velm Padded Quit anyway?"},
      {"separators", QString::fromUtf16(u"Velm\u2028Padded\u2029Quit"), "Velm Padded Quit"},
      {"controls and overrides", QString::fromUtf16(u"Velm \x1B[31mRed\u202E \u200Fx"), "Velm [31mRed x"},
      {"a pile of marks", "Velm V" + QString(100, QChar(0x0301)), "Velm V" + QString(31, QChar(0x0301))},
      {"at its bound", QString(T::kMaxShownNameClusters, u'n'), QString(T::kMaxShownNameClusters, u'n')},
      {"past its bound", longName, longName.first(T::kMaxShownNameClusters) + QChar(0x2026)},
      {"cut after a space", QString(T::kMaxShownNameClusters - 1, u'n') + "  tail",
       QString(T::kMaxShownNameClusters - 1, u'n') + QChar(0x2026)},
      {"only padding", QString(10, QChar(0x3000)) + QChar(0x200B), QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(T::shownName(c.text).toStdString(), c.shown.toStdString());
  }
}

// Lists, quotes and indentation of each line cut where they would nest past the bound,
// the words kept; notes within the bound stay as they are.
TEST(VelmPeerText, MarkdownNestingIsFlattenedPastItsDepth) {
  const int depth = T::kMaxMarkdownDepth;
  const struct {
    const char* name;
    QString text;
    QString flat;
  } cases[] = {
      {"notes", "# New\n\n- **Faster** previews\n  - on disks\n    1. too\n> said\n\n    code\n",
       "# New\n\n- **Faster** previews\n  - on disks\n    1. too\n> said\n\n    code\n"},
      {"line ends", "a\r\nb\rc", "a\nb\nc"},
      {"lists at the depth", QString("- ").repeated(depth) + "x", QString("- ").repeated(depth) + "x"},
      {"lists past it", QString("- ").repeated(32000) + "x", QString("- ").repeated(depth) + "x"},
      {"quotes past it", QString(">").repeated(65000) + "x", QString(">").repeated(depth) + "x"},
      {"quoted lists", QString("> - ").repeated(8192) + "x", QString("> - ").repeated(depth / 2) + "x"},
      {"ordered", QString("1. ").repeated(100) + "x", QString("1. ").repeated(depth) + "x"},
      {"indentation", QString(100, u' ') + "- x", QString(2 * depth, u' ') + "x"},
      {"tabs", QString(10, u'\t') + "x", QString(depth / 2, u'\t') + "x"},
      {"no markers", "-x -y 2019. 1234567890. x", "-x -y 2019. 1234567890. x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(T::flattenedMarkdown(c.text), c.flat);
  }
}

// What Qt's reader makes of flattened notes nests no deeper than the bound.
TEST(VelmPeerText, FlattenedNotesMakeAShallowDocument) {
  VelmQtTest::App();
  const QString notes[] = {QString("- ").repeated(4000) + "x", QString("> - ").repeated(2000) + "x",
                           [] {
                             QString lines;
                             for (int i = 0; i < 200; ++i) lines += QString(2 * i, u' ') + "- x\n";
                             return lines;
                           }()};
  for (const QString& text : notes) {
    QTextDocument document;
    document.setMarkdown(T::flattenedMarkdown(text), QTextDocument::MarkdownDialectGitHub);
    int deepest = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
      const int list = block.textList() ? block.textList()->format().indent() : 0;
      deepest = std::max(deepest, list + block.blockFormat().indent() +
                                      block.blockFormat().intProperty(QTextFormat::BlockQuoteLevel));
    }
    EXPECT_LE(deepest, T::kMaxMarkdownDepth + 1) << text.left(40).toStdString();
    EXPECT_TRUE(document.toPlainText().contains(u'x'));
  }
}

TEST(VelmPeerText, MarkdownPiecesCountLinesMarkupAndAutolinks) {
  const struct {
    const char* name;
    QString text;
    int pieces;
  } cases[] = {
      {"empty", QString(), 1},
      {"words", "Faster previews. On disks, too.", 1},
      {"lines", "a\nb\r\nc", 4},
      {"emphasis and code", "**a** _b_ `c`", 9},
      {"link", "[a](b)", 5},
      {"escapes and entities", "\\* &amp;", 4},
      {"table and strike", "|a|~~b~~", 7},
      {"autolinks", "http://a.b a@b.c", 9},
      {"www", "see www.a.b or WWW.c.d", 9},
  };
  for (const auto& c : cases) EXPECT_EQ(T::markdownPieces(c.text), c.pieces) << c.name;
}

// Qt's reader builds a table's grid again for each row and column it adds: a table of a
// few hundred rows or columns, a thousand pieces of text, held the window for seconds (and
// one of 100 x 100 for two minutes). Each table is charged its cells times its rows and
// columns, found in quotes and lists too and in any line ends; a table is only a header
// line followed by a delimiter row.
TEST(VelmPeerText, MarkdownPiecesChargeTablesByTheirCellsRowsAndColumns) {
  const auto table = [](int columns, int rows, const QString& end = QStringLiteral("\n"),
                        const QString& prefix = QString()) {
    return prefix + "|" + QString("h|").repeated(columns) + end + prefix + "|" + QString("---|").repeated(columns) +
           end + (prefix + "|x" + end).repeated(rows);
  };
  const auto plain = [](const QString& text) {  // the pieces of the same characters in no table
    return T::markdownPieces(QString(text).replace(u'-', u'a'));
  };
  const struct {
    const char* name;
    QString text;
    bool within;  // kMaxMarkdownPieces
  } cases[] = {
      {"3 x 3", table(3, 3), true},
      {"8 x 8", table(8, 8), true},
      {"2 columns, 300 rows", table(2, 300), false},
      {"300 columns, 2 rows", table(300, 2), false},
      {"100 x 100", table(100, 100), false},
      {"2 columns, 300 rows, CR LF", table(2, 300, "\r\n"), false},
      {"2 columns, 300 rows, CR", table(2, 300, "\r"), false},
      {"2 columns, 300 rows in a quote", table(2, 300, "\n", "> "), false},
      {"2 columns, 300 rows in a list item", table(2, 300, "\n", "  "), false},
      {"four tables of 3 columns and 60 rows", (table(3, 60) + "\n").repeated(4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int pieces = T::markdownPieces(c.text);
    EXPECT_EQ(pieces <= T::kMaxMarkdownPieces, c.within) << pieces;
    EXPECT_GT(pieces, plain(c.text)) << "the table is charged";
  }
  // No table: a delimiter row after a blank line or first, and dashes without a pipe.
  for (const QString& text : {"|---|\n" + QString("|x|\n").repeated(400), QString("\n\n|---|\n|x|").repeated(300),
                              QString("a\n---\nb\n").repeated(300)})
    EXPECT_EQ(T::markdownPieces(text), plain(text));
}

}  // namespace
