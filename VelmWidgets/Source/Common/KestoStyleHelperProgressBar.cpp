/*
 * Lays out and paints a horizontal progress bar. subElementRect centres a groove of the theme's
 * thickness and derives the filled part from the value, or from busyContentsRect on the style's
 * animation clock for a busy bar. CE_ProgressBar asks the proxy for the groove and contents
 * rectangles and draws each through the proxy, which lands in the other two cases here.
 */
#include "KestoStyleHelperProgressBar.h"

#include <QPainter>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "KestoStyle.h"
#include "KestoStyleTheme.h"

namespace {

// Eased position 0..1 of a half sweep at fraction u.
double Eased(double u) { return (1.0 - std::cos(std::clamp(u, 0.0, 1.0) * std::numbers::pi)) / 2.0; }

// The radius is half the shorter side, so both ends become full half-circles.
void FillCapsule(QPainter* painter, const QRect& rect, const QBrush& brush) {
  const double radius = std::min(rect.width(), rect.height()) / 2.0;
  painter->setBrush(brush);
  painter->setPen(Qt::NoPen);
  painter->drawRoundedRect(QRectF(rect), radius, radius);
}

}  // namespace

QRect KestoStyleHelperProgressBar::busyContentsRect(const QRect& groove, qint64 elapsed) const {
  const int duration = fTheme.progressBarAnimationDuration();
  // A zero or negative duration pins the phase at 0, which gives an empty-width bar at the left.
  const qint64 phase = duration > 0 ? elapsed % duration : 0;
  const double half = duration / 2.0;
  QRect contents = groove;
  // Example: duration 1000 and elapsed 1250 give phase 250 and half 500, so the eased fraction is
  // 0.5 and a 200-wide groove gets its right edge at 100. Phases 500 to 1000 move the left edge
  // instead.
  if (phase < half) {
    contents.setRight(qRound(groove.width() * Eased(phase / half)));
  } else {
    contents.setLeft(qRound(groove.width() * Eased((phase - half) / half)));
  }
  return contents;
}

QRect KestoStyleHelperProgressBar::subElementRect(QStyle::SubElement element, const QStyleOptionProgressBar* option,
                                                  const QWidget* widget) const {
  if (option == nullptr) return QRect();
  const QRect& r = option->rect;
  // The thickness never exceeds the option's height.
  const int thickness = std::min(fTheme.progressBarSize(), r.height());
  const int top = r.top() + (r.height() - thickness) / 2;
  const QRect groove(QPoint(r.left(), top), QPoint(r.right(), top + thickness - 1));
  switch (element) {
    case QStyle::SE_ProgressBarGroove: return groove;
    case QStyle::SE_ProgressBarContents: {
      // An equal minimum and maximum marks a busy bar, which also avoids dividing by a zero range
      // below.
      if (option->minimum == option->maximum) return busyContentsRect(groove, fStyle->animationTime(widget));
      if (option->progress < option->minimum) return QRect();
      const qint64 range = qint64(option->maximum) - option->minimum;
      // 64-bit arithmetic keeps the product of the value and the width from overflowing. Example:
      // width 200 at left 0, range 0..100 and progress 50 give 199 - 50*200/100 = 99.
      qint64 right = r.right() + (qint64(option->progress) - option->maximum) * r.width() / range;
      // A value past the maximum fills the groove, never more.
      right = std::min<qint64>(right, r.right());
      QRect contents = groove;
      contents.setRight(int(right));
      return contents;
    }
    default: return QRect();
  }
}

void KestoStyleHelperProgressBar::drawControl(QStyle::ControlElement element, const QStyleOptionProgressBar* option,
                                              QPainter* painter, const QWidget* widget) const {
  if (option == nullptr || painter == nullptr) return;
  switch (element) {
    case QStyle::CE_ProgressBar: {
      painter->save();
      painter->setRenderHint(QPainter::Antialiasing, true);
      QStyleOptionProgressBar copy(*option);
      copy.rect = fStyle->proxy()->subElementRect(QStyle::SE_ProgressBarGroove, option, widget);
      fStyle->proxy()->drawControl(QStyle::CE_ProgressBarGroove, &copy, painter, widget);
      copy.rect = fStyle->proxy()->subElementRect(QStyle::SE_ProgressBarContents, option, widget);
      fStyle->proxy()->drawControl(QStyle::CE_ProgressBarContents, &copy, painter, widget);
      painter->restore();
      return;
    }
    case QStyle::CE_ProgressBarGroove:
      FillCapsule(painter, option->rect, fTheme.progressBarGrooveBrush(option));
      return;
    case QStyle::CE_ProgressBarContents:
      // An empty contents rectangle, as at zero progress, draws nothing.
      if (!option->rect.isEmpty()) FillCapsule(painter, option->rect, fTheme.progressBarContentsBrush(option));
      return;
    default:
      return;
  }
}
