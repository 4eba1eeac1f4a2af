#pragma once
// Styled pane: its styles, parts, borders and states, which the style options and the
// theme read.
#include <QFlags>

#include "VelmCoreExport.h"

class VELM_EXPORT KestoFramePane {
 public:
  enum PaneStyle { PaneStyleStandard = 0, PaneStyleList = 1, PaneStyleSubPane = 2 };
  enum PanePart { PanePartContainer = 0, PanePartHeader = 1, PanePartBody = 2, PanePartNone = 3 };
  enum PaneBorderStyle { PaneBorderStyleNone = 0, PaneBorderStyleStandard = 1 };
  enum PaneState {
    PaneStateSelected = 1,
    PaneStateTargeted = 2,
    PaneStateHovered = 4,
    PaneStateExpandedBefore = 8,
    PaneStateExpanded = 16,
    PaneStateExpandedAfter = 32,
    PaneStateFirstPane = 64,
    PaneStateLastPane = 128
  };
  Q_DECLARE_FLAGS(PaneStates, PaneState)
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KestoFramePane::PaneStates)
