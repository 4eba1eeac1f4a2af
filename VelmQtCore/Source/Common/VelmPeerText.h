#pragma once
// Text from outside (the service, a sign-in reply) checked where it is taken in and bounded
// where it is shown: the characters that break or rearrange a line, the length of one drawn
// character (a grapheme cluster: a letter and the marks stacked on it), and the nesting and
// markup of release notes handed to Qt's Markdown reader, whose work grows faster than the
// text (deep list or quote nesting, many spans in one paragraph).
//
// Flat functions, any thread; each is linear in the text.
#include <QChar>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmPeerText {
 public:
  VelmPeerText() = delete;

  // UTF-16 units kept of one drawn character: a base and its marks, an emoji sequence.
  static constexpr int kMaxClusterUnits = 32;
  // Lists and quotes nested in release notes past this depth are flattened.
  static constexpr int kMaxMarkdownDepth = 8;
  // Lines and markup characters of release notes read as Markdown, and their tables' cells
  // times rows and columns (markdownPieces); past it they are shown as plain text.
  static constexpr int kMaxMarkdownPieces = 1000;

  // C0 and C1 controls, DEL, the line and paragraph separators, and the bidirectional
  // controls: marks (U+061C, U+200E, U+200F), embeddings, overrides and isolates.
  static bool breaksALine(char32_t code);
  // Whether the character draws nothing where it stands: the default-ignorable code points
  // and the format characters (soft hyphen, zero-width space, joiners, word joiner, byte
  // order mark, tags, variation selectors, Hangul fillers...).
  static bool drawsNothing(char32_t code);
  // Whether the code point at index `at` of the text (its first unit) draws nothing and does
  // no work where it stands: a joiner is at work after a virama, a zero-width non-joiner
  // between letters that join (Arabic, Syriac...) and a zero-width joiner between two emoji;
  // a variation selector after an emoji, an ideograph or a Mongolian letter.
  static bool hiddenAt(const QString& text, qsizetype at);
  // No character of the text hidden where it stands: a name that reads as another's is
  // none.
  static bool hidesNothing(const QString& text);
  // One line of plain characters, fit to name something: nothing that breaks a line, and no
  // drawn character longer than kMaxClusterUnits.
  static bool namesOneLine(const QString& text);
  // The UTF-16 units of the longest drawn character.
  static int longestCluster(const QString& text);
  // Each drawn character cut to its first kMaxClusterUnits units (whole code points).
  static QString boundClusters(const QString& text);
  // Runs of white space and blank fillers as one space, none at either end: a name shown in
  // a sentence reads as one name.
  static QString collapsedSpaces(const QString& text);
  // Drawn characters of a name kept where it is shown inside a sentence; past it the name is
  // cut and ends in an ellipsis.
  static constexpr int kMaxShownNameClusters = 128;
  // A name as a sentence shows it: one line of plain text, nothing that breaks the line or is
  // hidden where it stands, runs of spacing (line ends and tabs included) one space, drawn
  // characters cut to their bound, at most kMaxShownNameClusters of them.
  static QString shownName(const QString& text);

  // The notes with line ends made "\n" and each line's list and quote markers and
  // indentation cut where they would nest past kMaxMarkdownDepth; the words are kept.
  static QString flattenedMarkdown(const QString& text);
  // Lines and markup characters (emphasis, code, links, autolinks, tables, escapes) of the
  // notes, and what Qt's reader spends on their tables (cells times rows and columns).
  static int markdownPieces(const QString& text);
};
