#pragma once
// Styled combo box base: its background styles, which the style options and the theme read.
#include "VelmCoreExport.h"

class VELM_EXPORT KestoComboBoxBase {
 public:
  enum BackgroundStyle { BackgroundStyleNone = 0, BackgroundStyleStandard = 1, BackgroundTransparent = 2 };
};
