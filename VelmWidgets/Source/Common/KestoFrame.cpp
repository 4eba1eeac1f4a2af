#include "KestoFrame.h"

#include <QPainter>
#include <QStyle>

#include "KestoStyleOptionFrame.h"

KestoFrame::KestoFrame(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags) {}

void KestoFrame::setCornerShapes(CornerShapes shapes) {
  if (shapes == fCornerShapes) return;
  fCornerShapes = shapes;
  emit cornerShapesChanged(shapes);
  repaint();
}

void KestoFrame::setCornerRadius(int radius) {
  if (radius == fCornerRadius) return;
  fCornerRadius = radius;
  emit cornerRadiusChanged(radius);
  repaint();
}

void KestoFrame::setHudOverlay(bool state) {
  if (state == fHudOverlay) return;
  fHudOverlay = state;
  emit hudOverlayChanged(state);
  repaint();
}

void KestoFrame::initStyleOption(QStyleOptionFrame* option) const {
  QFrame::initStyleOption(option);
  if (option->type != QStyleOption::SO_Frame || !KestoStyleOptionFrame::isExtendedVersion(option->version)) return;
  auto* frame = static_cast<KestoStyleOptionFrame*>(option);
  frame->cornerShapes = fCornerShapes;
  frame->cornerRadius = fCornerRadius;
  frame->hudOverlay = fHudOverlay;
}

void KestoFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  KestoStyleOptionFrame option;
  initStyleOption(&option);
  style()->drawControl(QStyle::CE_ShapedFrame, &option, &painter, this);
}

void KestoFrame::enterEvent(QEnterEvent*) { emit showHelp(); }

void KestoFrame::leaveEvent(QEvent*) { emit hideHelp(); }
