/*
 * Paints and lays out a scroll bar that consists only of its thumb. subControlRect sizes the thumb
 * from the page step and the range and places it from the slider position. drawComplexControl asks
 * the proxy for the thumb rectangle and draws CE_ScrollBarSlider through it, which reaches
 * drawControl. drawControl paints a thin capsule along one edge of that rectangle.
 */
#include "KestoStyleHelperScrollBar.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>

#include "KestoStyle.h"
#include "KestoStyleTheme.h"

void KestoStyleHelperScrollBar::drawComplexControl(const QStyleOptionSlider* option, QPainter* painter,
                                                   const QWidget* widget) const {
  // Only the thumb is drawn; a request without SC_ScrollBarSlider draws nothing.
  if (option == nullptr || !(option->subControls & QStyle::SC_ScrollBarSlider)) return;
  QStyleOptionSlider copy(*option);
  copy.rect = fStyle->proxy()->subControlRect(QStyle::CC_ScrollBar, &copy, QStyle::SC_ScrollBarSlider, widget);
  if (copy.rect.isValid()) fStyle->proxy()->drawControl(QStyle::CE_ScrollBarSlider, &copy, painter, widget);
}

void KestoStyleHelperScrollBar::drawControl(QStyle::ControlElement element, const QStyleOptionSlider* option,
                                            QPainter* painter, const QWidget*) const {
  if (element != QStyle::CE_ScrollBarSlider || option == nullptr || painter == nullptr) return;
  const int thickness = fTheme.scrollBarVisualSize();
  const QRect& r = option->rect;
  // The thumb hugs the bottom edge of a horizontal bar and the right edge of a vertical one,
  // scrollBarVisualSize thick.
  const QRect thumb = option->orientation == Qt::Horizontal
                          ? QRect(QPoint(r.left(), r.bottom() - thickness + 1), r.bottomRight())
                          : QRect(QPoint(r.right() - thickness + 1, r.top()), r.bottomRight());
  const double radius = std::min(thumb.width(), thumb.height()) / 2;
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setBrush(fTheme.scrollBarBrush(option));
  painter->setPen(Qt::NoPen);
  painter->drawRoundedRect(QRectF(thumb), radius, radius);
  painter->restore();
}

QRect KestoStyleHelperScrollBar::subControlRect(const QStyleOptionSlider* option, QStyle::SubControl subControl,
                                                const QWidget* widget) const {
  if (option == nullptr) return QRect();
  const bool horizontal = option->orientation == Qt::Horizontal;
  const int span = horizontal ? option->rect.width() : option->rect.height();
  const int thickness = horizontal ? option->rect.height() : option->rect.width();
  const int minimumLength = fStyle->proxy()->pixelMetric(QStyle::PM_ScrollBarSliderMin, option, widget);

  // With a zero range the thumb fills the whole span.
  qint64 proposed = span;
  const qint64 range = qint64(option->maximum) - option->minimum;
  // The thumb's share of the span is page / (page + range). Example: span 300, page step 10 and
  // range 90 give 300*10/100 = 30 pixels.
  if (range != 0 && option->pageStep + range > 0) proposed = qint64(option->pageStep) * span / (option->pageStep + range);
  // The length is at least the style's minimum and at most the larger of that minimum and the
  // span.
  const int length = proposed < minimumLength ? minimumLength
                                              : int(std::min<qint64>(proposed, std::max(minimumLength, span)));
  // The thumb's start maps the slider position onto the span left over. Example: position 45 in
  // 0..90 with a 30-pixel thumb on a 300 span gives 45*270/90 = 135.
  const int start = QStyle::sliderPositionFromValue(option->minimum, option->maximum, option->sliderPosition,
                                                    span - length, option->upsideDown);

  // [first, last] along the bar, full thickness across it.
  auto along = [&](int first, int last) {
    return horizontal ? QRect(first, 0, last - first + 1, thickness) : QRect(0, first, thickness, last - first + 1);
  };
  switch (subControl) {
    case QStyle::SC_ScrollBarSlider: return along(start, start + length - 1);
    case QStyle::SC_ScrollBarAddPage: return along(start + length, span - 1);
    // At the start of the bar (start 0) the sub-page gets zero width.
    case QStyle::SC_ScrollBarSubPage: return along(0, start - 1);
    case QStyle::SC_ScrollBarGroove: return along(0, span - 1);
    default: return QRect();
  }
}
