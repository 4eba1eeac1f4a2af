/*
 * Paints a spin box as a rounded fill with its label, and computes its size hint.
 * drawComplexControl fills the option rectangle with the theme's brush and radii, then calls
 * drawSpinBoxLabel. drawSpinBoxLabel insets the rectangle on each side by that side's larger
 * corner radius, or by the padding where the side is square, and lays out the label with
 * QTextLayout, emphasising one character range. sizeFromContents applies the same insets to the
 * measured label, so the drawn label fits the hinted width.
 */
#include "KestoStyleHelperSpinBox.h"

#include <QPainter>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>

#include "KestoStyleOptionSpinBox.h"
#include "KestoStyleTheme.h"

void KestoStyleHelperSpinBox::drawComplexControl(const KestoStyleOptionSpinBox* option, QPainter* painter,
                                                 const QWidget* widget) const {
  // A null option or painter draws nothing.
  if (option == nullptr || painter == nullptr) return;
  painter->save();
  painter->setBrush(fTheme.spinBoxBackgroundBrush(option));
  drawRoundedRect(painter, option->rect, fTheme.spinBoxRadii(option));
  drawSpinBoxLabel(option, painter, widget);
  painter->restore();
}

void KestoStyleHelperSpinBox::drawSpinBoxLabel(const KestoStyleOptionSpinBox* option, QPainter* painter,
                                               const QWidget*) const {
  if (option == nullptr || painter == nullptr) return;
  const KestoCornerRadii radii = fTheme.spinBoxRadii(option);
  const QMargins padding = fTheme.spinBoxPadding();
  // Each side takes the larger of its two corners, so the label clears the rounder one; top-left 6
  // and bottom-left 4 inset the left by 6.
  const int leftRadius = std::max(radii.topLeft, radii.bottomLeft);
  const int rightRadius = std::max(radii.topRight, radii.bottomRight);
  // Only the width shrinks: the rectangle keeps its full height, so the label can be centred
  // vertically in the whole control.
  const QRect rect = option->rect.adjusted(leftRadius > 0 ? leftRadius : padding.left(), 0,
                                           -(rightRadius > 0 ? rightRadius : padding.right()), 0);
  const QColor color = fTheme.spinBoxTextColor(option);
  painter->save();
  painter->setPen(color);
  // Only the top-left of this box is used, as the point where a left-aligned, vertically centred
  // label starts; the layout is drawn from there.
  const QRect bounds = painter->boundingRect(rect, Qt::AlignLeft | Qt::AlignVCenter, option->labelText);

  // The layout uses the painter's device so that its metrics match the target being painted.
  QTextLayout layout(option->labelText, painter->font(), painter->device());
  // An empty or reversed range draws plain text; start 2 and end 5 emphasise three characters.
  if (option->emphasisStart < option->emphasisEnd) {
    QTextLayout::FormatRange range;
    range.start = option->emphasisStart;
    range.length = option->emphasisEnd - option->emphasisStart;
    range.format.setFontUnderline(true);
    range.format.setFontWeight(QFont::Bold);
    range.format.setUnderlineColor(color);
    layout.setFormats({range});
  }
  const double leading = QFontMetricsF(painter->font(), painter->device()).leading();
  double y = 0;
  layout.beginLayout();
  // Each line wraps at the label rectangle's width and is placed below the previous one, with the
  // font's leading added before it; y is relative to the layout origin, which is offset later by
  // bounds.topLeft().
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(rect.width());
    y += leading;
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
  layout.draw(painter, bounds.topLeft());
  painter->restore();
}

QSize KestoStyleHelperSpinBox::sizeFromContents(const KestoStyleOptionSpinBox* option, const QSize& contentsSize,
                                                const QWidget*) const {
  if (option == nullptr) return QSize();
  // The copy's rectangle is replaced below, which leaves the caller's option unchanged.
  KestoStyleOptionSpinBox copy(*option);
  // The framework's spin box sizes its label; a stock one passes its contents (the widest
  // value and its editor's height) and needs room for its arrows.
  const bool stock = contentsSize.isValid();
  // For a stock spin box, 40 wide contents with spacing 1 give 40 + 1 + 16 = 57; otherwise the
  // label is measured with no icon or arrow, at scale 1.
  QSize size = stock ? QSize(contentsSize.width() + int(fTheme.spinBoxSpacing()) + kStockArrowWidth,
                             contentsSize.height())
                     : iconTextArrowSize(QIcon(), KestoIconPalette::NoIconTinting, QSize(), copy.labelText,
                                         Qt::AlignCenter, copy.fontMetrics, Qt::NoArrow,
                                         int(fTheme.spinBoxSpacing()), false, false, false, 1.0);
  size.setHeight(std::max(size.height(), copy.fontMetrics.height()));
  const QMargins padding = fTheme.spinBoxPadding();
  size += QSize(padding.left() + padding.right(), padding.top() + padding.bottom());
  // The ends are rounded by half the height: measured at this size's own height, so the
  // hint does not follow the widget's current one.
  copy.rect = QRect(0, 0, QWIDGETSIZE_MAX, size.height());
  const KestoCornerRadii radii = fTheme.spinBoxRadii(&copy);
  const int leftRadius = std::max(radii.topLeft, radii.bottomLeft);
  const int rightRadius = std::max(radii.topRight, radii.bottomRight);
  // Padding was already added, so only the difference is added here; a radius of 12 over padding 4
  // adds 8, making that side 12, the same inset drawSpinBoxLabel uses.
  if (leftRadius > 0) size.rwidth() += leftRadius - padding.left();
  if (rightRadius > 0) size.rwidth() += rightRadius - padding.right();
  return size;
}
