#pragma once
// Styled line edit base: its border styles, which the style options and the theme read.
#include "VelmCoreExport.h"

class VELM_EXPORT KestoLineEditBase {
 public:
  enum BorderStyle { BorderNone = 0, BorderHighlight = 1, BorderStandard = 2 };
};
