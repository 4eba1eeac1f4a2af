#pragma once
// Maps a (palette group, palette role) pair to a point size and a font weight, loaded from
// a theme's "font_palette". Each theme and each style holds its own copy.
#include <QFont>
#include <QHash>
#include <QJsonObject>
#include <QPair>

#include "KestoPalette.h"
#include "VelmCore/VelmCoreExport.h"

class KestoFontPalette {
 public:
  struct FontInfo {
    int pointSize = 0;  // 0: leave the size alone
    int weight = 0;     // a QFont::Weight value; 0: leave the weight alone
  };

  // True when there is no font palette or every element is an object; entries with an
  // unknown group or role, or with neither size nor weight, are skipped.
  bool loadConfig(const QJsonObject& theme);

  // Applies the pair's size (user modifier added, scaled for the display) and weight.
  // widest: the largest size and weight among the role's three groups, so that a control
  // is measured for its largest state. False (font untouched) when not widest and the pair
  // has no entry.
  bool adjustFont(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role, QFont& font,
                  bool widest) const;

  // The stored entry, or null.
  const FontInfo* find(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role) const;

 private:
  QHash<QPair<int, int>, FontInfo> fFonts;
};
