/*
 * Paints the check-box and radio-button indicator in the theme's colour for the option. Outside a
 * menu it strokes a ring as wide as the border, rounded by half the height. Inside that ring it
 * fills a dot of the inner size: the whole dot when checked, and its lower half, clipped to the
 * dot's shape, when partially checked. Inside a menu only a checked state draws anything, as a
 * tick.
 */
#include "KestoStyleHelperCheckbox.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QStyleOption>

#include "KestoStyleTheme.h"

void KestoStyleHelperCheckbox::drawPrimitive(const QStyleOption* option, QPainter* painter,
                                             const QWidget* widget) const {
  if (option == nullptr || painter == nullptr) return;
  const int border = fTheme.checkboxOuterBorderSize();
  const int inner = fTheme.checkboxInnerSize();
  const QColor color = fTheme.checkboxColor(option);
  const QRectF outer = QRectF(option->rect).adjusted(border, border, -border, -border);
  QRectF dot(0, 0, inner, inner);
  dot.moveCenter(outer.center());

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  // Any widget that is not a QMenu, including no widget at all, takes the ring path.
  if (qobject_cast<const QMenu*>(widget) == nullptr) {
    const double ringRadius = option->rect.height() / 2.0;
    painter->setPen(QPen(color, border, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(outer, ringRadius, ringRadius);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    const double dotRadius = inner / 2;
    if (option->state & QStyle::State_On) {
      painter->drawRoundedRect(dot, dotRadius, dotRadius);
    } else if (option->state & QStyle::State_NoChange) {
      QPainterPath clip;
      clip.addRoundedRect(dot, dotRadius, dotRadius);
      painter->setClipPath(clip, Qt::IntersectClip);
      painter->drawRect(QRectF(dot.left(), dot.top() + inner / 2, dot.width(), inner / 2));
    }
  } else if (option->state & QStyle::State_On) {
    drawCheckMark(painter, outer, color);
  }
  painter->restore();
}
