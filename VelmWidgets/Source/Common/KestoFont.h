#pragma once
// The system's one font family, "Roboto", on a fixed ladder of point sizes. Every ladder
// size is shifted by the user's size modifier (0, 2 or 4) and scaled for the display; the
// fonts are cached by their final size and handed out by reference. GUI thread only.
#include <QFont>
#include <QList>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class QWidget;

// Four accessors per rung of base size B: the cached font of B + modifier, its size, and
// the same two ignoring the modifier ("Immutable").
#define KESTO_FONT_RUNG(name)          \
  static QFont& name();                \
  static int name##Size();             \
  static QFont& name##Immutable();     \
  static int name##SizeImmutable();

class VELM_EXPORT KestoFont : public QFont {
 public:
  static const QString kRobotoFontFamily;
  static const int kExtraSmallPointSize;
  static const int kSmallPointSize;
  static const int kSmallPointSizePlus;
  static const int kPointSize;
  static const int kPointSizePlus;
  static const int kLargePointSize;
  static const int kLargePointSizePlus;
  static const int kExtraLargePointSize;
  static int kUserSelectedPointSizeModifier;
  // Ids of the registered font files.
  static QList<int> sFontIDs;
  // True after a load in which every font file registered.
  static bool kFontsInitialized;

  // The family at the given size plus the user modifier, weight Normal, upright.
  KestoFont();
  explicit KestoFont(int pointSize);
  KestoFont(const QString& family, int pointSize);

  static QString getFontFamily();
  // Accepts 0, 2 or 4; ignores every other value.
  static void setUserSelectedFontPointSizeModifier(int modifier);
  static int userSelectedFontPointSizeModifier();

  // Registers the font resources with Qt (again on every call); true when every file
  // registered. A file that fails is skipped.
  static bool loadApplicationFonts();
  // Removes the registered fonts and destroys every cached font: references handed out
  // earlier become invalid.
  static void unloadApplicationFonts();

  // Sets the font on the widget and on all its descendants. Descendants that keep their own
  // font (text-only styled buttons, group labels) are left alone.
  static void setFont(const QFont& font, QWidget* widget);
  static void setFont(const QFont& font, const QList<QWidget*>& widgets);

  // The cached font of this final point size, made on first use.
  static QFont& getFontImpl(int finalPointSize);

  KESTO_FONT_RUNG(extraSmallFont)  // 8
  KESTO_FONT_RUNG(smallFont)       // 9
  KESTO_FONT_RUNG(smallFontPlus)   // 10
  KESTO_FONT_RUNG(mainFont)        // 11
  KESTO_FONT_RUNG(fontPlus)        // 12
  KESTO_FONT_RUNG(largeFont)       // 13
  KESTO_FONT_RUNG(largeFontPlus)   // 14
  KESTO_FONT_RUNG(extraLargeFont)  // 18

 private:
  void init();
};

#undef KESTO_FONT_RUNG
