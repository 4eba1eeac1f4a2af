#pragma once
// Styled push button: its button styles, which the style options and the theme read.
#include "VelmCoreExport.h"

class VELM_EXPORT KestoButton {
 public:
  enum ButtonStyle {
    LeftAndRightCapButtonStyle = 0,
    LeftCapButtonStyle = 1,
    RightCapButtonStyle = 2,
    NoCapButtonStyle = 3,
    TextOnlyStyle = 4,
    LeftAndRightCapButtonAccentStyle = 5,
    LeftAndRightCapTabButtonStyle = 6,
    LeftCapTabButtonStyle = 7,
    RightCapTabButtonStyle = 8,
    NoCapTabButtonStyle = 9,
    LinkButtonStyle = 10
  };
};
