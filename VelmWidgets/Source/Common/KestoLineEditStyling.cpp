/*
 * Maps a field's state to the theme's LineEditText brush. It applies that brush, or an underline,
 * to a palette or font taken by value, so the caller's objects are left unchanged.
 */
#include "KestoLineEditStyling.h"

#include "KestoColorPalette.h"
#include "KestoPalette.h"

namespace KestoLineEditStyling {

QBrush textBrush(bool isHighlighted, bool isDisabled) {
  const KestoPalette::PaletteGroup group = isDisabled      ? KestoPalette::Disabled
                                           : isHighlighted ? KestoPalette::Highlighted
                                                           : KestoPalette::Normal;
  return KestoColorPalette::brush(group, KestoPalette::LineEditText);
}

QPalette paletteWithTextBrush(QPalette palette, bool isHighlighted, bool isDisabled) {
  // Only the colour of the theme brush is kept, so any pattern in the theme brush becomes a solid
  // fill.
  palette.setBrush(QPalette::Text, QBrush(textBrush(isHighlighted, isDisabled).color(), Qt::SolidPattern));
  return palette;
}

QFont underlined(QFont font, bool isUnderlined) {
  font.setUnderline(isUnderlined);
  return font;
}

}  // namespace KestoLineEditStyling
