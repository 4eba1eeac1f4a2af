/*
 * Paints a splitter handle only while it is pressed or hovered. It fills the whole handle with the
 * background brush, then draws two grip bars in the handle brush, one thickness thick. The bars
 * are centred across the handle and cover the first and last thirds along it.
 */
#include "KestoStyleHelperSplitter.h"

#include <QPainter>
#include <QStyleOption>

#include "KestoStyleTheme.h"

void KestoStyleHelperSplitter::drawControl(const QStyleOption* option, QPainter* painter, const QWidget*) const {
  if (option == nullptr || painter == nullptr) return;
  // When the handle is neither sunken nor hovered, nothing at all is painted.
  if (!(option->state & (QStyle::State_Sunken | QStyle::State_MouseOver))) return;
  const int size = fTheme.splitterHandleSize();
  const QRect& rect = option->rect;
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(fTheme.splitterBackgroundBrush(option));
  painter->drawRect(rect);
  painter->setBrush(fTheme.splitterHandleBrush(option));
  // The bars sit in the handle's own coordinates, in the first and the last third.
  if (option->state & QStyle::State_Horizontal) {
    // For a rect with top 0, bottom 5 and size 2, top is 5/2 - 1 = 1, so the bars span rows 1 and
    // 2; a width of 90 gives bars at x 0–29 and 60–89.
    const int top = (rect.top() + rect.bottom()) / 2 - size / 2;
    const int third = rect.width() / 3;
    painter->drawRect(QRect(QPoint(0, top), QPoint(third - 1, top + size - 1)));
    painter->drawRect(QRect(QPoint(2 * third, top), QPoint(3 * third - 1, top + size - 1)));
  } else {
    const int left = (rect.left() + rect.right()) / 2 - size / 2;
    const int third = rect.height() / 3;
    painter->drawRect(QRect(QPoint(left, 0), QPoint(left + size - 1, third - 1)));
    painter->drawRect(QRect(QPoint(left, 2 * third), QPoint(left + size - 1, 3 * third - 1)));
  }
  painter->restore();
}
