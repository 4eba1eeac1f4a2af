/*
 * Fills a group box in two layers with the theme's group-box radii. The frame brush covers the
 * whole option rectangle first, then the contents brush covers the contents sub-control rectangle
 * that the style's proxy reports, so the frame shows only where the contents do not cover it.
 */
#include "KestoStyleHelperGroupBox.h"

#include <QPainter>

#include "KestoStyle.h"
#include "KestoStyleOptionGroupBox.h"
#include "KestoStyleTheme.h"

namespace {

// One rounded rectangle when the radii are equal, per-corner rounding when they differ, a
// plain rectangle when there are none.
void FillPanel(QPainter* painter, const QRect& rect, const KestoCornerRadii& radii) {
  // Equal radii use QPainter's own rounded rectangle, antialiased inside save and restore;
  // differing radii go to the helper, which fills only its supported corner combinations.
  const bool equal = radii.topLeft == radii.topRight && radii.topLeft == radii.bottomLeft &&
                     radii.topLeft == radii.bottomRight;
  if (equal && radii.topLeft == 0) {
    painter->drawRect(rect);
  } else if (equal) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->drawRoundedRect(QRectF(rect), radii.topLeft, radii.topLeft);
    painter->restore();
  } else {
    KestoStyleHelper::drawRoundedRect(painter, rect, radii);
  }
}

}  // namespace

void KestoStyleHelperGroupBox::drawPrimitive(const KestoStyleOptionGroupBox* option, QPainter* painter,
                                             const QWidget* widget) const {
  const KestoCornerRadii radii = fTheme.groupBoxRadii();
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(fTheme.groupBoxFrameBrush(option));
  FillPanel(painter, option->rect, radii);
  painter->setBrush(fTheme.groupBoxContentsBrush(option));
  FillPanel(painter,
            fStyle->proxy()->subControlRect(QStyle::CC_GroupBox, option, QStyle::SC_GroupBoxContents, widget), radii);
  painter->restore();
}
