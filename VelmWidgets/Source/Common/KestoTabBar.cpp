/*
 * Keeps the index of the tab under the pointer by filtering its own events, and paints every tab
 * through the style with that index in the tab's option.
 */
#include "KestoTabBar.h"

#include <QMouseEvent>
#include <QPainter>

#include "KestoStyleOptionTab.h"

KestoTabBar::KestoTabBar(QWidget* parent) : QTabBar(parent) {
  setMouseTracking(true);
  installEventFilter(this);
}

bool KestoTabBar::eventFilter(QObject* object, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseMove:
      fHoveredTabIndex = tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
      update();
      // Consuming the move keeps QTabBar's own mouse-move handling from running.
      return true;
    case QEvent::Leave:
      // A leave with no hovered tab passes through untouched, so no repaint is needed.
      if (fHoveredTabIndex == -1) break;
      fHoveredTabIndex = -1;
      update();
      return true;
    default:
      break;
  }
  return QTabBar::eventFilter(object, event);
}

void KestoTabBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  for (int index = 0; index < count(); ++index) {
    KestoStyleOptionTab option;
    initStyleOption(&option, index);
    // Every tab gets the same hovered index, so the style compares it against the tab being drawn.
    option.hoveredTabIndex = fHoveredTabIndex;
    style()->drawControl(QStyle::CE_TabBarTab, &option, &painter, this);
  }
}
