/*
 * Paints menu backgrounds in the theme's menu-item brush. drawPrimitive fills the menu frame or
 * panel as one rounded shape. drawControl fills an empty area or item as a plain rectangle. Other
 * elements return without drawing.
 */
#include "KestoStyleHelperMenuItem.h"

#include <QPainter>

#include "KestoStyleOptionMenuItem.h"
#include "KestoStyleTheme.h"

void KestoStyleHelperMenuItem::drawPrimitive(QStyle::PrimitiveElement element, const KestoStyleOptionMenuItem* option,
                                             QPainter* painter, const QWidget*) const {
  if (option == nullptr || painter == nullptr) return;
  if (element != QStyle::PE_FrameMenu && element != QStyle::PE_PanelMenu) return;
  const QBrush brush = fTheme.menuItemBrush(option);
  const KestoCornerRadii radii = fTheme.menuItemRadii();
  painter->save();
  // The pen matches the brush, so the outline does not show as a separate edge.
  painter->setPen(brush.color());
  painter->setBrush(brush);
  // Equal radii on all four corners use QPainter's own rounded rectangle; mixed radii go through
  // the helper's per-corner drawRoundedRect.
  if (radii.topLeft == radii.topRight && radii.topLeft == radii.bottomLeft && radii.topLeft == radii.bottomRight) {
    painter->drawRoundedRect(QRectF(option->rect), radii.topLeft, radii.topLeft);
  } else {
    drawRoundedRect(painter, option->rect, radii);
  }
  painter->restore();
}

void KestoStyleHelperMenuItem::drawControl(QStyle::ControlElement element, const KestoStyleOptionMenuItem* option,
                                           QPainter* painter, const QWidget*) const {
  if (option == nullptr || painter == nullptr) return;
  if (element != QStyle::CE_MenuEmptyArea && element != QStyle::CE_MenuItem) return;
  const QBrush brush = fTheme.menuItemBrush(option);
  painter->save();
  painter->setPen(brush.color());
  painter->setBrush(brush);
  painter->drawRect(option->rect);
  painter->restore();
}
