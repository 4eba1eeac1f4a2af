/*
 * Draws the rounded background of line edits. drawPrimitive takes the brush from the theme and
 * sets a 2-pixel pen of the brush's colour. drawBackgroundBorderShape then builds the outline from
 * the pen width it finds on the painter, so the pen must be set before the shape is drawn.
 */
#include "KestoStyleHelperLineEdit.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "KestoStyleOptionLineEdit.h"
#include "KestoStyleTheme.h"

void KestoStyleHelperLineEdit::drawPrimitive(const KestoStyleOptionLineEdit* option, QPainter* painter,
                                             const QWidget* widget) const {
  if (option == nullptr || painter == nullptr) return;
  // The outline uses the fill brush's colour, so the border and the fill look like one shape that
  // is 1 pixel larger than the fill.
  const QBrush brush = fTheme.lineEditBackgroundBrush(option);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setBrush(brush);
  painter->setPen(QPen(brush.color(), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
  drawBackgroundBorderShape(option, painter, widget);
  painter->restore();
}

void KestoStyleHelperLineEdit::drawBackgroundBorderShape(const KestoStyleOptionLineEdit* option, QPainter* painter,
                                                         const QWidget*) const {
  if (option == nullptr || painter == nullptr) return;
  // Insetting by half the pen width keeps the stroke inside the rectangle. Example: rect
  // (0,0,100,30) with a 2-pixel pen gives edges at left 1, top 1, right 99, bottom 29.
  const double hw = painter->pen().widthF() / 2.0;
  const double leftRadius = fTheme.lineEditLeftRadius(option);
  const double rightRadius = fTheme.lineEditRightRadius(option);
  const QRect& r = option->rect;
  const double left = r.x() + hw;
  const double top = r.y() + hw;
  const double right = r.x() + r.width() - hw;
  const double bottom = r.y() + r.height() - hw;
  // Arc box sides are clamped at zero so a small radius never gives a negative box.
  const double leftSide = std::max(0.0, 2 * leftRadius - hw);
  const double rightSide = std::max(0.0, 2 * rightRadius - hw);

  QPainterPath path;
  // The path runs counter-clockwise from the top edge through the top-left, bottom-left,
  // bottom-right and top-right corners. A zero radius skips that side's arcs and leaves square
  // corners.
  path.moveTo(left + leftRadius, top);
  if (leftRadius > 0) path.arcTo(QRectF(left, top, leftSide, leftSide), 90, 90);
  path.lineTo(left, bottom - leftRadius);
  if (leftRadius > 0) path.arcTo(QRectF(left, bottom - leftSide, leftSide, leftSide), 180, 90);
  path.lineTo(right - rightRadius, bottom);
  if (rightRadius > 0) path.arcTo(QRectF(right - rightSide, bottom - rightSide, rightSide, rightSide), 270, 90);
  path.lineTo(right, top + rightRadius);
  if (rightRadius > 0) path.arcTo(QRectF(right - rightSide, top, rightSide, rightSide), 0, 90);
  path.closeSubpath();
  painter->drawPath(path);
}
