/*
 * Keeps one pixmap, loaded from a path or given directly, and paints it stretched over the
 * widget's whole rectangle with smooth scaling; a null pixmap leaves only the base widget's
 * painting.
 */
#include "KestoPictureWidget.h"

#include <QPainter>

#include "VelmDpiUtils.h"
#include "VelmWidgetUtils.h"

KestoPictureWidget::KestoPictureWidget(QWidget* parent) : QWidget(parent) {}

void KestoPictureWidget::setPixmap(const QString& path) { fPixmap = VelmWidgetsLoadPixmap(path); }

void KestoPictureWidget::setPixmap(const QPixmap& pixmap) { fPixmap = pixmap; }

void KestoPictureWidget::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  if (fPixmap.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  VelmDpiUtils::configureQPainterForDpi(&painter);
  // The target is the full widget rectangle, so the pixmap's aspect ratio is not kept.
  painter.drawPixmap(QRect(0, 0, width(), height()), fPixmap);
}
