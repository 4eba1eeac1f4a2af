#pragma once
// Maps a (palette group, palette role) pair to a brush. Every instance works on one
// process-wide table, filled by theme loading; a pair without an entry answers solid red.
// GUI thread only.
#include <QBrush>
#include <QColor>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QPair>
#include <QPalette>
#include <QString>

#include "KestoPalette.h"
#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT KestoColorPalette {
 public:
  using Key = QPair<int, int>;  // (group, role)

  // The process-wide table.
  static QHash<Key, QBrush> mBrushes;

  static QBrush brush(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role);
  static QColor color(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role);
  static void setBrush(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role, const QBrush& brush);
  static void setColor(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role, const QColor& color);

  // Copies the role's theme brushes into one colour role of a Qt palette: the Highlighted
  // (for a Highlighted group) or else Normal entry into Active and Inactive, the Disabled
  // entry into Disabled. Missing entries leave the palette alone.
  void adjustPalette(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role,
                     QPalette::ColorRole qtRole, QPalette& palette) const;

  // Applies the "color_palette" entries of a theme document in order. False when there is
  // no palette array, it is empty, or an element is not an object (earlier elements stay
  // applied).
  bool loadConfig(const QJsonObject& theme);
  // An alias name or a colour array of 1, 3 or 4 integers in 0..255; invalid otherwise.
  QColor lookupColor(const QJsonObject& aliases, const QJsonValue& value) const;
  // Appends every stored entry to the document's palette, each under an alias of its own.
  bool saveConfig(QJsonObject& theme) const;
  // The alias and the (red, green, blue) array of the pair's colour.
  QPair<QString, QJsonValue> aliasAndColor(KestoPalette::PaletteGroup group, KestoPalette::PaletteRole role,
                                           const QString& alias) const;
};
