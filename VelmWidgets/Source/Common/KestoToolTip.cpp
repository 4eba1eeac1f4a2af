#include "KestoToolTip.h"

#include <QList>

#include <cstdlib>
#include <limits>

#include "CommonTransition.h"
#include "KestoToolTipContent.h"

namespace {

constexpr int kFadeInMilliseconds = 150;

}  // namespace

KestoToolTip::KestoToolTip(QWidget* parent)
    : KestoToolTipContentFrame(parent), fContent(new KestoToolTipContent(body())) {}

void KestoToolTip::showAndPosition(const QString& imagePath, const QString& title, const QString& detailed,
                                   const QString& link, const QPoint& globalCursor, KestoToolButton* button) {
  fContent->setToolTip(imagePath, title, detailed, link);
  const QSize hint = sizeHint();
  setFixedSize(hint);
  setMinimumSize(hint);
  show();
  CommonTransition::fadeIn(this, kFadeInMilliseconds);
  updateGeometry();
  if (button == nullptr) return;
  const QRect buttonRect(button->mapToGlobal(QPoint(0, 0)), button->size());
  move(placement(button->toolTipDirection(), buttonRect, size(), button->window()->frameGeometry(), globalCursor));
}

QPoint KestoToolTip::placement(KestoToolButton::ToolTipDirection direction, const QRect& buttonRect,
                               const QSize& panelSize, const QRect& allowed, const QPoint& globalCursor) {
  const int left = buttonRect.left();
  const int top = buttonRect.top();
  const int right = left + buttonRect.width() - 1;
  const int bottom = top + buttonRect.height() - 1;
  const int width = panelSize.width();
  const int height = panelSize.height();
  QList<QPoint> candidates;
  switch (direction) {
    case KestoToolButton::ToolTipDirectionLeft:
      candidates = {{left - width, top}, {left - width, bottom - height}};
      break;
    case KestoToolButton::ToolTipDirectionRight:
      candidates = {{right, top}, {right, bottom - height}};
      break;
    case KestoToolButton::ToolTipDirectionBelow:
      candidates = {{left, bottom}, {right - width, bottom}};
      break;
    case KestoToolButton::ToolTipDirectionAbove:
      candidates = {{left, top - height}, {right - width, top - height}};
      break;
    case KestoToolButton::ToolTipDirectionAuto:
      candidates = {{left, bottom},         {left - width, top},           {left, top - height},
                    {right, top},           {left - width, bottom - height}, {right, bottom - height}};
      break;
  }
  const bool nearest = direction == KestoToolButton::ToolTipDirectionAuto;
  QPoint chosen(0, 0);
  int best = std::numeric_limits<int>::max();
  for (const QPoint& candidate : candidates) {
    if (!allowed.contains(QRect(candidate, panelSize))) continue;
    if (!nearest) return candidate;
    const int distance = std::abs(candidate.x() - globalCursor.x()) + std::abs(candidate.y() - globalCursor.y());
    if (distance < best) {
      best = distance;
      chosen = candidate;
    }
  }
  return chosen;
}
