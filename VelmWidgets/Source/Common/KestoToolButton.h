#pragma once
// Styled tool button: its button and background styles, which the style options and the
// theme read.
#include "VelmCoreExport.h"

class VELM_EXPORT KestoToolButton {
 public:
  enum ButtonStyle {
    IconStyle = 0,
    IconOnOffStyle = 1,
    IconGroupModuleStyle = 2,
    IconGroupSingleStyle = 3,
    IconGroupTopStyle = 4,
    IconGroupMiddleStyle = 5,
    IconGroupBottomStyle = 6
  };
  enum BackgroundStyle {
    BackgroundStyleToolButton = 0,
    BackgroundStyleButton = 1,
    BackgroundStyleAccentButton = 2,
    BackgroundStyleAlternateButton = 3,
    BackgroundStyleComboBoxNone = 4,
    BackgroundStyleComboBoxStandard = 5,
    BackgroundStyleTobButton = 6
  };
};
