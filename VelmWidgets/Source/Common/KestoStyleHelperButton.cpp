/*
 * Paints and measures push buttons. drawControl themes a copy of the option, then draws a
 * CE_PushButtonBevel and a CE_PushButtonLabel through the style's proxy; drawButtonShape and
 * drawButtonLabel paint those two elements. The two path shapes draw the same radii in the
 * painter's current pen and brush. Drawing and measuring share one side rule: a side with a
 * rounded end is reserved by its larger radius, and a square side by its padding.
 */
#include "KestoStyleHelperButton.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "KestoStyle.h"
#include "KestoStyleOptionButton.h"
#include "KestoStyleTheme.h"

namespace {

// The tab styles are read as one contiguous run of enum values, so a style added between the two
// ends would count as a tab.
bool IsTabButton(int style) {
  return style >= KestoButton::LeftAndRightCapTabButtonStyle && style <= KestoButton::NoCapTabButtonStyle;
}

int LeftRadius(const KestoCornerRadii& radii) { return std::max(radii.topLeft, radii.bottomLeft); }
int RightRadius(const KestoCornerRadii& radii) { return std::max(radii.topRight, radii.bottomRight); }

// The rectangle less the rounded ends, or the padding where a side is square.
QRect LabelRect(const QRect& rect, const KestoCornerRadii& radii, const QMargins& padding) {
  // A radius replaces the padding rather than adding to it: radius 14 with padding 10 insets that
  // side by 14, and radius 0 insets it by 10.
  const int left = LeftRadius(radii) > 0 ? LeftRadius(radii) : padding.left();
  const int right = RightRadius(radii) > 0 ? RightRadius(radii) : padding.right();
  return rect.adjusted(left, 0, -right, 0);
}

// The rectangle inset by half the pen's width, so that the stroke stays inside it.
QRectF InsetByPen(const QRect& rect, const QPainter* painter) {
  // No pen means no stroke and no inset; a 2-pixel pen turns QRect(0, 0, 100, 30) into a 98 by 28
  // rectangle at (1, 1).
  const double half = painter->pen().style() == Qt::NoPen ? 0.0 : painter->pen().widthF() / 2.0;
  return QRectF(rect).adjusted(half, half, -half, -half);
}

}  // namespace

void KestoStyleHelperButton::drawControl(const KestoStyleOptionButton* option, QPainter* painter,
                                         const QWidget* widget) const {
  // The caller's option keeps its font and colours, and the label is copied from the adjusted
  // option, so both elements see the same theming.
  KestoStyleOptionButton copy(*option);
  fTheme.adjustFontAndColor(&copy, widget, false);
  fStyle->proxy()->drawControl(QStyle::CE_PushButtonBevel, &copy, painter, widget);
  KestoStyleOptionButton label(copy);
  label.rect = fStyle->proxy()->subElementRect(QStyle::SE_PushButtonContents, &copy, widget);
  fStyle->proxy()->drawControl(QStyle::CE_PushButtonLabel, &label, painter, widget);
}

void KestoStyleHelperButton::drawButtonShape(const KestoStyleOptionButton* option, QPainter* painter,
                                             const QWidget*) const {
  const int style = option->buttonStyle;
  if (style == KestoButton::TextOnlyStyle || style == KestoButton::LinkButtonStyle) return;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(Qt::NoPen);
  // A checked tab is drawn twice, in this order: first the unchecked shape, then the checked
  // LeftAndRightCapTab look over it. Only what the second leaves uncovered remains of the first.
  if (IsTabButton(style) && (option->state & QStyle::State_On)) {
    // The unchecked look of the button's own shape, then the highlighted top-rounded tab.
    KestoStyleOptionButton layer(*option);
    layer.state &= ~QStyle::State_On;
    painter->setBrush(fTheme.buttonBackgroundBrush(&layer));
    drawRoundedRect(painter, layer.rect, fTheme.buttonRadii(&layer));
    layer.state |= QStyle::State_On;
    layer.buttonStyle = KestoButton::LeftAndRightCapTabButtonStyle;
    painter->setBrush(fTheme.buttonBackgroundBrush(&layer));
    drawRoundedRect(painter, layer.rect, fTheme.buttonRadii(&layer));
  } else {
    painter->setBrush(fTheme.buttonBackgroundBrush(option));
    drawRoundedRect(painter, option->rect, fTheme.buttonRadii(option));
  }
  painter->restore();
}

void KestoStyleHelperButton::drawButtonLabel(const KestoStyleOptionButton* option, QPainter* painter,
                                             const QWidget*) const {
  // Only the sides are inset; the top and bottom padding stay inside the drawing rectangle.
  const QRect rect = LabelRect(option->rect, fTheme.buttonRadii(option), fTheme.buttonPadding(option));
  painter->save();
  painter->setFont(option->font);
  drawIconTextArrow(option->icon, KestoIconPalette::NoIconTinting, option->iconSize, option->text,
                    option->textAlignment, option->fontMetrics, Qt::NoArrow, int(fTheme.buttonSpacing()), false,
                    false, false, rect, option->state, option->palette, QPalette::ButtonText, KestoPalette::Accent,
                    painter);
  painter->restore();
}

QRect KestoStyleHelperButton::subElementRect(QStyle::SubElement, const KestoStyleOptionButton* option,
                                             const QWidget*) const {
  return option->rect;
}

QSize KestoStyleHelperButton::sizeFromContents(const KestoStyleOptionButton* option, const QSize&,
                                               const QWidget* widget) const {
  KestoStyleOptionButton copy(*option);
  fTheme.adjustFontAndColor(&copy, widget, true);
  // Measured in the widest state (adjustFontAndColor with true), so the hint does not change with
  // the button's state.
  QSize size = iconTextArrowSize(copy.icon, KestoIconPalette::NoIconTinting, copy.iconSize, copy.text,
                                 copy.textAlignment, copy.fontMetrics, Qt::NoArrow, int(fTheme.buttonSpacing()), false,
                                 false, false, 1.0);
  const QMargins padding = fTheme.buttonPadding(&copy);
  size.rwidth() += padding.left() + padding.right();
  size.rheight() += padding.top() + padding.bottom();
  const KestoCornerRadii radii = fTheme.buttonRadii(&copy);
  // Padding was added on both sides, so a rounded side trades it for its radius. A label of 60 by
  // 16 with padding 10 at each side and 6 above and below, and a left radius of 14, gives 80 by
  // 28, then 84 wide.
  if (LeftRadius(radii) > 0) size.rwidth() += LeftRadius(radii) - padding.left();
  if (RightRadius(radii) > 0) size.rwidth() += RightRadius(radii) - padding.right();
  return size;
}

void KestoStyleHelperButton::drawNormalButtonShape(const KestoStyleOptionButton* option, QPainter* painter,
                                                   const QWidget*) const {
  const KestoCornerRadii radii = fTheme.buttonRadii(option);
  const QRectF rect = InsetByPen(option->rect, painter);
  const double penHalf = painter->pen().style() == Qt::NoPen ? 0.0 : painter->pen().widthF() / 2.0;
  // left and right are end diameters less the half pen: radius 12 with a 2-pixel pen gives 23, so
  // the top edge starts 11.5 in. A radius below 1 gives 0, a square end.
  const double left = LeftRadius(radii) >= 1 ? std::max(0.0, 2.0 * LeftRadius(radii) - penHalf) : 0.0;
  const double right = RightRadius(radii) >= 1 ? std::max(0.0, 2.0 * RightRadius(radii) - penHalf) : 0.0;
  QPainterPath path;
  path.moveTo(rect.left() + left / 2, rect.top());
  path.lineTo(rect.right() - right / 2, rect.top());
  // Clockwise from the end's top to its bottom; the ellipse spans the whole height, so the end is
  // a half-ellipse unless the height equals the diameter.
  if (right > 0)
    path.arcTo(QRectF(rect.right() - right, rect.top(), right, rect.height()), 90, -180);
  else
    path.lineTo(rect.right(), rect.bottom());
  path.lineTo(rect.left() + left / 2, rect.bottom());
  if (left > 0)
    path.arcTo(QRectF(rect.left(), rect.top(), left, rect.height()), 270, -180);
  else
    path.lineTo(rect.left(), rect.top());
  path.closeSubpath();
  painter->drawPath(path);
}

void KestoStyleHelperButton::drawTabButtonShape(const KestoStyleOptionButton* option, QPainter* painter,
                                                const QWidget*) const {
  const KestoCornerRadii radii = fTheme.buttonRadii(option);
  const QRectF rect = InsetByPen(option->rect, painter);
  const double topLeft = std::max(0, radii.topLeft);
  const double topRight = std::max(0, radii.topRight);
  QPainterPath path;
  path.moveTo(rect.left(), rect.bottom());
  path.lineTo(rect.left(), rect.top() + topLeft);
  // Quarter circles of twice the radius across; a negative radius was clamped to 0, which leaves
  // that corner square.
  if (topLeft > 0) path.arcTo(QRectF(rect.left(), rect.top(), 2 * topLeft, 2 * topLeft), 180, -90);
  path.lineTo(rect.right() - topRight, rect.top());
  if (topRight > 0) path.arcTo(QRectF(rect.right() - 2 * topRight, rect.top(), 2 * topRight, 2 * topRight), 90, -90);
  path.lineTo(rect.right(), rect.bottom());
  path.closeSubpath();
  painter->drawPath(path);
}
