#include "VelmPeerText.h"

#include <QList>
#include <QStringView>
#include <QTextBoundaryFinder>

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>

namespace {

// Blanks drawn as space that are no white space to Qt: the Braille blank and the Hangul
// fillers.
bool IsBlankFiller(QChar c) {
  const char16_t u = c.unicode();
  return u == 0x2800 || u == 0x115F || u == 0x1160 || u == 0x3164 || u == 0xFFA0;
}

// The code point whose first unit is at `at` (a lone surrogate as itself), and the index
// past it.
char32_t CodeAt(const QString& text, qsizetype at, qsizetype* next = nullptr) {
  const QChar c = text[at];
  if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()) {
    if (next) *next = at + 2;
    return QChar::surrogateToUcs4(c, text[at + 1]);
  }
  if (next) *next = at + 1;
  return c.unicode();
}

// The code point that ends just before `*at`, and `*at` moved to its first unit; 0 at the
// start of the text.
char32_t CodeBefore(const QString& text, qsizetype* at) {
  if (*at <= 0) return 0;
  qsizetype start = *at - 1;
  if (text[start].isLowSurrogate() && start > 0 && text[start - 1].isHighSurrogate()) --start;
  *at = start;
  return CodeAt(text, start);
}

bool Has(char32_t code, UProperty property) { return u_hasBinaryProperty(static_cast<UChar32>(code), property); }

int JoiningType(char32_t code) { return u_getIntPropertyValue(static_cast<UChar32>(code), UCHAR_JOINING_TYPE); }

bool IsVirama(char32_t code) { return u_getCombiningClass(static_cast<UChar32>(code)) == 9; }

// A zero-width non-joiner at `at` keeps apart two letters that would join: a left- or
// dual-joining letter before it and a right- or dual-joining one after it, marks between
// them aside.
bool NonJoinerAtWork(const QString& text, qsizetype at) {
  qsizetype before = at;
  char32_t previous = CodeBefore(text, &before);
  while (previous != 0 && JoiningType(previous) == U_JT_TRANSPARENT) previous = CodeBefore(text, &before);
  if (previous == 0) return false;
  if (const int type = JoiningType(previous); type != U_JT_LEFT_JOINING && type != U_JT_DUAL_JOINING) return false;
  qsizetype after = 0;
  CodeAt(text, at, &after);
  while (after < text.size()) {
    const char32_t next = CodeAt(text, after, &after);
    const int type = JoiningType(next);
    if (type == U_JT_TRANSPARENT) continue;
    return type == U_JT_RIGHT_JOINING || type == U_JT_DUAL_JOINING;
  }
  return false;
}

// A zero-width joiner at `at` joins two emoji into one (skin tones and variation selectors
// of the first aside).
bool EmojiJoinerAtWork(const QString& text, qsizetype at) {
  qsizetype before = at;
  char32_t previous = CodeBefore(text, &before);
  while (previous != 0 && (Has(previous, UCHAR_VARIATION_SELECTOR) || Has(previous, UCHAR_EMOJI_MODIFIER)))
    previous = CodeBefore(text, &before);
  qsizetype after = 0;
  CodeAt(text, at, &after);
  return previous != 0 && after < text.size() && Has(previous, UCHAR_EXTENDED_PICTOGRAPHIC) &&
         Has(CodeAt(text, after), UCHAR_EXTENDED_PICTOGRAPHIC);
}

// A variation selector at `at` picks a form of the character before it: the text or emoji
// form of an emoji (a letter, digit or sign of ASCII only as a keycap), a form of an
// ideograph, or of a Mongolian letter.
bool SelectorAtWork(const QString& text, qsizetype at, char32_t selector) {
  qsizetype before = at;
  const char32_t previous = CodeBefore(text, &before);
  if (previous == 0 || VelmPeerText::drawsNothing(previous)) return false;
  if (selector == 0xFE0E || selector == 0xFE0F) {
    qsizetype after = 0;
    CodeAt(text, at, &after);
    const bool keycap = after < text.size() && text[after] == QChar(0x20E3);
    if (Has(previous, UCHAR_EMOJI) && (previous > 0x7F || keycap)) return true;
  }
  if (Has(previous, UCHAR_IDEOGRAPHIC)) return true;
  UErrorCode status = U_ZERO_ERROR;
  return selector >= 0x180B && selector <= 0x180F &&
         uscript_getScript(static_cast<UChar32>(previous), &status) == USCRIPT_MONGOLIAN;
}

// Calls visit(start, end) for each drawn character of the text.
template <typename Visit>
void ForEachCluster(const QString& text, Visit visit) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = finder.toNextBoundary();
    if (end <= start) end = text.size();
    visit(start, end);
    start = end;
  }
}

// The markers and indentation that open or continue a list item or a quote at the start of
// a line. Each marker may add a level; indentation adds at most one per two columns.
struct LinePrefix {
  QStringView line;
  qsizetype at = 0;

  // The end of the next marker or blank at `at`, or `at` when the prefix ends there;
  // *halfLevels the levels it may add, in halves.
  qsizetype next(int* halfLevels) const {
    if (at >= line.size()) return at;
    const char16_t c = line[at].unicode();
    if (c == ' ') return *halfLevels = 1, at + 1;
    if (c == '\t') return *halfLevels = 4, at + 1;
    qsizetype end = at;
    if (c == '>') {
      end = at + 1;
    } else if (c == '-' || c == '+' || c == '*') {
      end = at + 1;
      if (end < line.size() && line[end] != u' ' && line[end] != u'\t') return at;
    } else if (c >= '0' && c <= '9') {
      while (end < line.size() && end - at < 9 && line[end].unicode() >= '0' && line[end].unicode() <= '9') ++end;
      if (end >= line.size() || (line[end] != u'.' && line[end] != u')')) return at;
      ++end;
      if (end < line.size() && line[end] != u' ' && line[end] != u'\t') return at;
    } else {
      return at;
    }
    if (end < line.size() && line[end] == u' ') ++end;  // the space a marker takes
    *halfLevels = 2;
    return end;
  }
};

// The text of a line past its list and quote markers and indentation.
QStringView Content(QStringView line) {
  LinePrefix prefix{line};
  int halfLevels = 0;
  for (qsizetype end = prefix.next(&halfLevels); end != prefix.at; end = prefix.next(&halfLevels)) prefix.at = end;
  return line.sliced(prefix.at);
}

// The columns of a table's delimiter row ("|---|:-:|", "--- | ---"), else 0.
qsizetype DelimiterColumns(QStringView content) {
  bool pipe = false;
  bool dash = false;
  qsizetype columns = 0;
  for (const QChar c : content) {
    if (c == u'|') {
      pipe = true;
      columns += dash ? 1 : 0;
      dash = false;
    } else if (c == u'-') {
      dash = true;
    } else if (c != u':' && c != u' ' && c != u'\t') {
      return 0;
    }
  }
  columns += dash ? 1 : 0;
  return pipe ? columns : 0;
}

// What Qt's reader spends on the tables of the notes, in pieces: it builds a table's grid
// again for each row and each column it adds, so a table costs its cells times its rows and
// columns, charged one piece per kTableStepsPerPiece of those. A table's body is taken to
// run to the next blank line.
constexpr qsizetype kTableStepsPerPiece = 64;

qsizetype TablePieces(const QString& text) {
  qsizetype steps = 0;
  qsizetype rows = 0;
  qsizetype columns = 0;  // of the table being read, else 0
  const auto endTable = [&] {
    steps += rows * columns * (rows + columns);
    columns = 0;
  };
  bool afterText = false;  // the line before holds text: it may be a table's header
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = start;
    while (end < text.size() && text[end] != u'\n' && text[end] != u'\r') ++end;
    const QStringView content = Content(QStringView(text).sliced(start, end - start));
    const bool blank = content.trimmed().isEmpty();
    if (columns > 0 && !blank) {
      ++rows;
    } else {
      if (columns > 0) endTable();
      if (const qsizetype found = afterText ? DelimiterColumns(content) : 0; found > 0) {
        columns = found;
        rows = 1;  // the header
      }
    }
    afterText = !blank;
    if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
    start = end + 1;
  }
  if (columns > 0) endTable();
  return steps / kTableStepsPerPiece;
}

}  // namespace

bool VelmPeerText::breaksALine(char32_t u) {
  return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
         (u >= 0x2028 && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

bool VelmPeerText::drawsNothing(char32_t code) {
  // Format characters but those drawn over the digits that follow them (the Arabic number
  // signs).
  if (code < 0xAD) return false;  // none before the soft hyphen: ASCII names cost no look-up
  const auto c = static_cast<UChar32>(code);
  return u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
         (u_charType(c) == U_FORMAT_CHAR && !u_hasBinaryProperty(c, UCHAR_PREPENDED_CONCATENATION_MARK));
}

bool VelmPeerText::hiddenAt(const QString& text, qsizetype at) {
  const char32_t code = CodeAt(text, at);
  if (!drawsNothing(code)) return false;
  if (code == 0x200C || code == 0x200D) {
    qsizetype before = at;
    if (const char32_t previous = CodeBefore(text, &before); previous != 0 && IsVirama(previous)) return false;
    return code == 0x200C ? !NonJoinerAtWork(text, at) : !EmojiJoinerAtWork(text, at);
  }
  if (Has(code, UCHAR_VARIATION_SELECTOR)) return !SelectorAtWork(text, at, code);
  return true;
}

bool VelmPeerText::hidesNothing(const QString& text) {
  for (qsizetype at = 0; at < text.size();) {
    if (hiddenAt(text, at)) return false;
    CodeAt(text, at, &at);
  }
  return true;
}

bool VelmPeerText::namesOneLine(const QString& text) {
  const bool breaks = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return breaksALine(c.unicode()); });
  return !breaks && longestCluster(text) <= kMaxClusterUnits;
}

int VelmPeerText::longestCluster(const QString& text) {
  qsizetype longest = 0;
  ForEachCluster(text, [&](qsizetype start, qsizetype end) { longest = std::max(longest, end - start); });
  return static_cast<int>(longest);
}

QString VelmPeerText::boundClusters(const QString& text) {
  if (longestCluster(text) <= kMaxClusterUnits) return text;
  QString bounded;
  bounded.reserve(text.size());
  ForEachCluster(text, [&](qsizetype start, qsizetype end) {
    qsizetype keep = std::min<qsizetype>(end - start, kMaxClusterUnits);
    if (keep < end - start && text[start + keep - 1].isHighSurrogate()) --keep;
    bounded.append(QStringView(text).mid(start, keep));
  });
  return bounded;
}

QString VelmPeerText::collapsedSpaces(const QString& text) {
  QString collapsed;
  collapsed.reserve(text.size());
  bool blank = false;
  for (const QChar c : text) {
    if (c.isSpace() || IsBlankFiller(c)) {
      blank = true;
      continue;
    }
    if (blank && !collapsed.isEmpty()) collapsed.append(u' ');
    blank = false;
    collapsed.append(c);
  }
  return collapsed;
}

QString VelmPeerText::shownName(const QString& text) {
  // Spacing that breaks a line (line ends, tabs, separators) is spacing here; the other
  // breakers and what is hidden go.
  QString kept;
  kept.reserve(text.size());
  for (qsizetype at = 0; at < text.size();) {
    qsizetype next = at;
    CodeAt(text, at, &next);
    const QChar c = text[at];
    if (!(breaksALine(c.unicode()) && !c.isSpace()) && !hiddenAt(text, at)) kept.append(QStringView(text).sliced(at, next - at));
    at = next;
  }
  const QString bounded = boundClusters(collapsedSpaces(kept));
  qsizetype clusters = 0;
  qsizetype cut = bounded.size();
  ForEachCluster(bounded, [&](qsizetype start, qsizetype) {
    if (clusters++ == kMaxShownNameClusters) cut = start;
  });
  if (cut == bounded.size()) return bounded;
  return bounded.first(cut).trimmed() + QChar(0x2026);
}

QString VelmPeerText::flattenedMarkdown(const QString& text) {
  QString lines = text;
  lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lines.replace(u'\r', u'\n');
  QString flat;
  flat.reserve(lines.size());
  bool first = true;
  for (const QStringView line : QStringView(lines).split(u'\n')) {
    if (!first) flat.append(u'\n');
    first = false;
    LinePrefix prefix{line};
    int halfLevels = 0;
    qsizetype kept = 0;
    bool cut = false;
    while (true) {
      int add = 0;
      const qsizetype end = prefix.next(&add);
      if (end == prefix.at) break;
      halfLevels += add;
      if (halfLevels > 2 * kMaxMarkdownDepth) cut = true;
      if (!cut) kept = end;
      prefix.at = end;
    }
    flat.append(line.first(kept));
    flat.append(line.sliced(prefix.at));
  }
  return flat;
}

int VelmPeerText::markdownPieces(const QString& text) {
  // Autolinks cost Qt's reader about ten times what other spans do.
  static const QString kMarkup = QStringLiteral("*_`[]()<>!~|\\&\n\r");
  static const QString kAutolink = QStringLiteral(":@");
  constexpr qsizetype kAutolinkPieces = 4;
  qsizetype pieces = 1;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (kMarkup.contains(c)) {
      ++pieces;
    } else if (kAutolink.contains(c) || (c == u'.' && QStringView(text).first(i).endsWith(u"www", Qt::CaseInsensitive))) {
      pieces += kAutolinkPieces;
    }
  }
  pieces += TablePieces(text);
  return static_cast<int>(std::min<qsizetype>(pieces, 1 << 30));
}
