#pragma once
// Styled frame: its corner shapes, which the style options and the theme read.
#include <QFlags>

#include "VelmCoreExport.h"

class VELM_EXPORT KestoFrame {
 public:
  enum CornerShape {
    CornerShapeNone = 0,
    CornerShapeRoundTopLeft = 1,
    CornerShapeRoundTopRight = 2,
    CornerShapeRoundBottomLeft = 4,
    CornerShapeRoundBottomRight = 8,
    CornerShapeRoundTop = 3,
    CornerShapeRoundBottom = 12,
    CornerShapeRoundLeft = 5,
    CornerShapeRoundRight = 10,
    CornerShapeRoundFull = 15
  };
  Q_DECLARE_FLAGS(CornerShapes, CornerShape)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KestoFrame::CornerShapes)
