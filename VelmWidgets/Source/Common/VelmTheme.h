#pragma once
// Fixed colours and sizes outside the theme files, and style-sheet forms of colours and
// margins.
#include <QColor>
#include <QMargins>
#include <QString>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmTheme {
 public:
  VelmTheme() = delete;

  static const QColor BUTTON_BACKGROUND_COLOR;
  static const int BUTTON_RADIUS;
  static const QColor CURVES_BACKGROUND_COLOR;
  static const QColor CURVES_GRID_PEN_COLOR;
  static const QColor CURVES_GRID_PEN_DIVIDER_COLOR;
  static const QColor CURVES_GRID_MIDPOINT_PEN_COLOR;
  static const QColor CURVES_RED_PEN_COLOR;
  static const QColor CURVES_GREEN_PEN_COLOR;
  static const QColor CURVES_BLUE_PEN_COLOR;
  static const QColor CURVES_COMPOSITE_PEN_COLOR;
  static const double CURVES_PEN_WIDTH;
  // 0.75 (0.5 on Windows).
  static const double DISABLED_OPACITY;

  // "rgba(r,g,b,a)" with components 0..255.
  static QString toString(const QColor& color);
  // "top right bottom left".
  static QString toString(const QMargins& margins);
};
