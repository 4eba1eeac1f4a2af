#pragma once
// What the styled line and text edits share: the theme's text brush for a state, the
// palette with that brush as text colour, and the widget font with underline on or off.
#include <QBrush>
#include <QFont>
#include <QPalette>

#include "VelmCore/VelmCoreExport.h"

namespace KestoLineEditStyling {

// LineEditText of the Disabled group when disabled, else Highlighted when highlighted,
// else Normal.
VELM_EXPORT QBrush textBrush(bool isHighlighted, bool isDisabled);
// The palette with that brush, solid, as text in every colour group.
VELM_EXPORT QPalette paletteWithTextBrush(QPalette palette, bool isHighlighted, bool isDisabled);
VELM_EXPORT QFont underlined(QFont font, bool isUnderlined);

}  // namespace KestoLineEditStyling
