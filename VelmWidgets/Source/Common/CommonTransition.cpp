#include "CommonTransition.h"

#include <QEasingCurve>
#include <QGraphicsDropShadowEffect>
#include <QPropertyAnimation>
#include <QWidget>

namespace {

void Fade(QWidget* widget, int milliseconds, qreal from, qreal to, const QEasingCurve* curve) {
  if (widget == nullptr) return;
  auto* animation = new QPropertyAnimation(widget, QByteArrayLiteral("windowOpacity"), widget);
  animation->setDuration(milliseconds);
  animation->setStartValue(from);
  animation->setEndValue(to);
  if (curve != nullptr) animation->setEasingCurve(*curve);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

void CommonTransition::fadeIn(QWidget* widget, int milliseconds) {
  const QEasingCurve linear(QEasingCurve::Linear);
  Fade(widget, milliseconds, 0.0, 1.0, &linear);
}

void CommonTransition::fadeOut(QWidget* widget, int milliseconds) { Fade(widget, milliseconds, 1.0, 0.0, nullptr); }

void CommonTransition::addDropShadow(QWidget* widget) {
  if (widget == nullptr) return;
  auto* effect = new QGraphicsDropShadowEffect(widget);
  effect->setColor(QColor(25, 25, 25, 255));
  effect->setBlurRadius(16);
  effect->setOffset(0, 1);
  widget->setGraphicsEffect(effect);
}
