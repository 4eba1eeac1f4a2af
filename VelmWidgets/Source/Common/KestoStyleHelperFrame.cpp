/*
 * Paints frames and framed panes. drawControl first checks whether the option is a pane option and
 * sends it to the painter for its pane style. Plain frames are drawn by shape: boxes and lines
 * with the theme's line pen, panels through drawPrimitive's filled corner shape. The pane painters
 * fill a part's background and, where a part is not filled, may draw the pane's bottom line
 * through drawPaneLine.
 */
#include "KestoStyleHelperFrame.h"

#include <QFrame>
#include <QPainter>

#include "KestoStyleOptionFrame.h"
#include "KestoStyleOptionFramePane.h"
#include "KestoStyleTheme.h"

namespace {

bool IsPaneOption(const KestoStyleOptionFrame* option) {
  // Only the version tells a pane option from a plain frame option, so this check is what makes
  // the static_cast in drawControl valid.
  return option->type == QStyleOption::SO_Frame && option->version >= KestoStyleOptionFramePane::Version;
}

bool IsContainerOrHeader(const KestoStyleOptionFramePane* option) {
  return option->panePart == KestoFramePane::PanePartContainer || option->panePart == KestoFramePane::PanePartHeader;
}

// The corners that each corner shape rounds; single corners and no shape fill a plain rectangle.
bool CornerRadii(KestoFrame::CornerShapes shapes, int radius, KestoCornerRadii& radii) {
  // Two of these shapes set together match no case either, so they are filled square as well.
  switch (int(shapes)) {
    case KestoFrame::CornerShapeRoundTop: radii = KestoCornerRadii(radius, radius, 0, 0); return true;
    case KestoFrame::CornerShapeRoundLeft: radii = KestoCornerRadii(radius, 0, radius, 0); return true;
    case KestoFrame::CornerShapeRoundRight: radii = KestoCornerRadii(0, radius, 0, radius); return true;
    case KestoFrame::CornerShapeRoundBottom: radii = KestoCornerRadii(0, 0, radius, radius); return true;
    case KestoFrame::CornerShapeRoundFull: radii = KestoCornerRadii(radius); return true;
    default: return false;
  }
}

}  // namespace

void KestoStyleHelperFrame::drawPrimitive(const KestoStyleOptionFrame* option, QPainter* painter,
                                          const QWidget*) const {
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(fTheme.frameBrush(option));
  KestoCornerRadii radii;
  if (CornerRadii(option->cornerShapes, option->cornerRadius, radii))
    drawRoundedRect(painter, option->rect, radii);
  else
    painter->drawRect(option->rect);
  painter->restore();
}

void KestoStyleHelperFrame::drawControl(const KestoStyleOptionFrame* option, QPainter* painter,
                                        const QWidget* widget) const {
  if (IsPaneOption(option)) {
    const auto* pane = static_cast<const KestoStyleOptionFramePane*>(option);
    switch (pane->paneStyle) {
      case KestoFramePane::PaneStyleStandard: drawStandardPane(pane, painter, widget); break;
      case KestoFramePane::PaneStyleList: drawListPane(pane, painter, widget); break;
      case KestoFramePane::PaneStyleSubPane: drawSubPane(pane, painter, widget); break;
    }
    // Every pane option returns here, so an unknown pane style draws nothing rather than falling
    // back to the frame shape.
    return;
  }
  const QRect& rect = option->rect;
  switch (option->frameShape) {
    case QFrame::Box:
      painter->save();
      painter->setBrush(Qt::NoBrush);
      painter->setPen(fTheme.frameLinePen(option));
      painter->drawRect(rect);
      painter->restore();
      break;
    case QFrame::HLine: {
      // The line runs through the middle. It ends at right() + 1 because QRect::right() is one
      // pixel short of left plus width, so the line covers the full width.
      const double middle = rect.top() + rect.height() / 2.0;
      painter->save();
      painter->setBrush(Qt::NoBrush);
      painter->setPen(fTheme.frameLinePen(option));
      painter->drawLine(QPointF(rect.left(), middle), QPointF(rect.right() + 1, middle));
      painter->restore();
      break;
    }
    case QFrame::VLine: {
      const double middle = rect.left() + rect.width() / 2.0;
      painter->save();
      painter->setBrush(Qt::NoBrush);
      painter->setPen(fTheme.frameLinePen(option));
      painter->drawLine(QPointF(middle, rect.top()), QPointF(middle, rect.bottom() + 1));
      painter->restore();
      break;
    }
    case QFrame::Panel:
    case QFrame::WinPanel:
    case QFrame::StyledPanel:
      drawPrimitive(option, painter, widget);
      break;
    // NoFrame and any other shape draw nothing.
    default:
      break;
  }
}

void KestoStyleHelperFrame::drawStandardPane(const KestoStyleOptionFramePane* option, QPainter* painter,
                                             const QWidget* widget) const {
  // With a pane radius of 0, drawRoundedRect fills the rectangle grown by 3 pixels on every side.
  const int r = fTheme.paneRadius(option);
  const bool expanded = option->paneState.testFlag(KestoFramePane::PaneStateExpanded);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(Qt::NoPen);
  painter->setBrush(fTheme.paneBackgroundColor(option));
  // An expanded pane is one rounded shape across its parts: the container rounds all four corners,
  // the header only its top and the body only its bottom, so header and body meet square. A
  // collapsed container or header draws its bottom line instead, skipped when
  // PaneStateExpandedAfter is set.
  switch (option->panePart) {
    case KestoFramePane::PanePartContainer:
    case KestoFramePane::PanePartHeader:
      if (expanded) {
        const int bottom = option->panePart == KestoFramePane::PanePartContainer ? r : 0;
        drawRoundedRect(painter, option->rect, r, r, bottom, bottom);
      } else if (!option->paneState.testFlag(KestoFramePane::PaneStateExpandedAfter)) {
        drawPaneLine(option, painter, widget);
      }
      break;
    case KestoFramePane::PanePartBody:
      if (expanded) drawRoundedRect(painter, option->rect, 0, 0, r, r);
      break;
    default:
      break;
  }
  painter->restore();
}

void KestoStyleHelperFrame::drawListPane(const KestoStyleOptionFramePane* option, QPainter* painter,
                                         const QWidget* widget) const {
  const bool selected = option->paneState.testFlag(KestoFramePane::PaneStateSelected);
  painter->save();
  painter->setPen(Qt::NoPen);
  painter->setBrush(fTheme.paneBackgroundColor(option));
  // List panes are square: a selected part is filled, an unselected container or header gets only
  // its bottom line, and an unselected body gets nothing.
  switch (option->panePart) {
    case KestoFramePane::PanePartContainer:
    case KestoFramePane::PanePartHeader:
      if (selected)
        painter->drawRect(option->rect);
      else
        drawPaneLine(option, painter, widget);
      break;
    case KestoFramePane::PanePartBody:
      if (selected) painter->drawRect(option->rect);
      break;
    default:
      break;
  }
  painter->restore();
}

void KestoStyleHelperFrame::drawSubPane(const KestoStyleOptionFramePane* option, QPainter* painter,
                                        const QWidget* widget) const {
  // Sub-panes have no background; only a container or header draws a line, and the last pane omits
  // it.
  if (IsContainerOrHeader(option) && !option->paneState.testFlag(KestoFramePane::PaneStateLastPane))
    drawPaneLine(option, painter, widget);
}

void KestoStyleHelperFrame::drawPaneLine(const KestoStyleOptionFramePane* option, QPainter* painter,
                                         const QWidget*) const {
  // save and restore keep any pen or brush the line drawing sets off the caller's painter.
  painter->save();
  drawBottomLine(painter, option->rect, fTheme.paneLineColor(option), fTheme.paneLineWidth());
  painter->restore();
}
