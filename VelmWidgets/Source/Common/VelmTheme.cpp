/*
 * Defines the fixed theme constants and formats colours and margins as style-sheet text.
 */
#include "VelmTheme.h"

#include "VelmQtSysInfo.h"

const QColor VelmTheme::BUTTON_BACKGROUND_COLOR(80, 80, 80);
const int VelmTheme::BUTTON_RADIUS = 4;
const QColor VelmTheme::CURVES_BACKGROUND_COLOR(48, 48, 48);
const QColor VelmTheme::CURVES_GRID_PEN_COLOR(30, 30, 30, 128);
const QColor VelmTheme::CURVES_GRID_PEN_DIVIDER_COLOR(30, 30, 30, 128);
const QColor VelmTheme::CURVES_GRID_MIDPOINT_PEN_COLOR(30, 30, 30, 128);
const QColor VelmTheme::CURVES_RED_PEN_COLOR(232, 14, 26);
const QColor VelmTheme::CURVES_GREEN_PEN_COLOR(34, 232, 0);
const QColor VelmTheme::CURVES_BLUE_PEN_COLOR(33, 0, 255);
const QColor VelmTheme::CURVES_COMPOSITE_PEN_COLOR(Qt::white);
const double VelmTheme::CURVES_PEN_WIDTH = 1.25;
// Computed once during static initialisation from the platform query, so it stays fixed for the
// whole process.
const double VelmTheme::DISABLED_OPACITY = VelmQtSysInfo::isWinPlatform() ? 0.5 : 0.75;

QString VelmTheme::toString(const QColor& color) {
  // Example: CURVES_GRID_PEN_COLOR gives "rgba(30,30,30,128)", with alpha written as an integer
  // from 0 to 255.
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

QString VelmTheme::toString(const QMargins& margins) {
  // QMargins is built as (left, top, right, bottom), so QMargins(1, 2, 3, 4) gives "2 3 4 1" in
  // this top, right, bottom, left order.
  return QStringLiteral("%1 %2 %3 %4").arg(margins.top()).arg(margins.right()).arg(margins.bottom()).arg(margins.left());
}
