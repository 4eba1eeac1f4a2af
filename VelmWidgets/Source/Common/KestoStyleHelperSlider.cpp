/*
 * Lays out and paints a horizontal slider. The groove is a thin band centred in the option
 * rectangle. Unless the option carries gradient stops, the groove also shows a value fill from an
 * origin to the current value. The handle is a circle whose size grows while isSliderHandleActive
 * holds. drawComplexControl paints the groove and then the handle, which finds its position
 * through this class's own subControlRect.
 */
#include "KestoStyleHelperSlider.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "KestoStyle.h"
#include "KestoStyleOptionSlider.h"
#include "KestoStyleTheme.h"

bool KestoStyleHelperSlider::isSliderHandleActive(const KestoStyleOptionSlider* option) const {
  // The larger handle needs the option's handleActive flag, an enabled slider, and a pressed (On)
  // or hovered state.
  return option != nullptr && option->handleActive && (option->state & QStyle::State_Enabled) &&
         (option->state & (QStyle::State_On | QStyle::State_MouseOver));
}

QRect KestoStyleHelperSlider::subControlRect(const KestoStyleOptionSlider* option, QStyle::SubControl subControl,
                                             const QWidget*) const {
  if (option == nullptr) return QRect();
  // Every sub-control other than the handle is the whole option rectangle.
  if (subControl != QStyle::SC_SliderHandle) return option->rect;
  const int size = isSliderHandleActive(option) ? fTheme.sliderActiveHandleSize() : fTheme.sliderHandleSize();
  // Handle positions are relative to the rectangle's origin. Example: width 200, handle 16 and
  // value 25 in 0..100 give x = 25*184/100 = 46.
  const int x = QStyle::sliderPositionFromValue(option->minimum, option->maximum, option->sliderValue,
                                                option->rect.width() - size, option->upsideDown);
  const int y = option->rect.height() / 2 - size / 2;
  return QRect(x, y, size, size);
}

QRect KestoStyleHelperSlider::subElementRect(QStyle::SubElement, const KestoStyleOptionSlider* option,
                                             const QWidget*) const {
  return option != nullptr ? option->rect : QRect();
}

void KestoStyleHelperSlider::drawComplexControl(const KestoStyleOptionSlider* option, QPainter* painter,
                                                const QWidget* widget) const {
  drawGroove(option, painter, widget);
  drawHandle(option, painter, widget);
}

void KestoStyleHelperSlider::drawGroove(const KestoStyleOptionSlider* option, QPainter* painter,
                                        const QWidget*) const {
  if (option == nullptr || painter == nullptr || !(option->subControls & QStyle::SC_SliderGroove) ||
      !option->rect.isValid())
    return;
  const QRect& r = option->rect;
  const int thickness = fTheme.sliderGrooveThickness();
  const double top = r.height() / 2 - thickness / 2 + r.y();
  const QRectF band(r.x() + 0.5, top, r.width() - 1.0, thickness);

  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setBrush(fTheme.sliderGrooveBrush(option, band));
  painter->setPen(Qt::NoPen);
  QPainterPath clip;
  const int radius = thickness / 2;
  clip.addRoundedRect(band, radius, radius);
  // Clipping to the rounded band also rounds the value fill drawn later.
  painter->setClipPath(clip, Qt::IntersectClip);
  painter->drawRect(band);

  // Explicit gradient stops replace the value fill; the theme's groove brush gets the band to lay
  // them out.
  if (option->grooveGradientStops.isEmpty()) {
    int origin = 0;
    // The fill starts at zero when the range contains it; otherwise it starts at the minimum. An
    // upside-down slider starts at the maximum, which it maps to the left edge. Example: range
    // -50..50 and value 25 on width 200 fill x 100 to 150.
    if (option->upsideDown) {
      origin = (option->minimum == 0 && option->maximum == 0) ? 0 : option->maximum;
    } else if (!(option->minimum <= 0 && option->maximum >= 0)) {
      origin = option->minimum;
    }
    const int from = QStyle::sliderPositionFromValue(option->minimum, option->maximum, origin, r.width(),
                                                     option->upsideDown);
    const int to = QStyle::sliderPositionFromValue(option->minimum, option->maximum, option->sliderValue, r.width(),
                                                   option->upsideDown);
    painter->setBrush(fTheme.sliderValueBrush(option));
    // The fill runs from the lower to the higher of the two positions, so values either side of
    // the origin both draw.
    painter->drawRect(QRectF(r.x() + std::min(from, to), top, std::abs(to - from), thickness));
  }
  painter->restore();
}

void KestoStyleHelperSlider::drawHandle(const KestoStyleOptionSlider* option, QPainter* painter,
                                        const QWidget* widget) const {
  if (option == nullptr || painter == nullptr || !(option->subControls & QStyle::SC_SliderHandle)) return;
  const QRect handle = subControlRect(option, QStyle::SC_SliderHandle, widget);
  if (!handle.isValid()) return;
  // Saves only the brush, pen and antialiasing hint that this method changes and restores them at
  // the end, instead of the painter's whole state.
  const QBrush brush = painter->brush();
  const QPen pen = painter->pen();
  const bool antialiased = painter->testRenderHint(QPainter::Antialiasing);
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(Qt::NoPen);
  painter->setBrush(fTheme.sliderHandleBrush(option));
  const double radius = handle.width() / 2;
  // A half-pixel inset keeps the antialiased circle's edge inside the handle rectangle.
  painter->drawRoundedRect(QRectF(handle).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  painter->setRenderHint(QPainter::Antialiasing, antialiased);
  painter->setBrush(brush);
  painter->setPen(pen);
}
