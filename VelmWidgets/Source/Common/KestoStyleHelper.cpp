/*
 * Shared painting routines for the style's control helpers: filled rounded rectangles with
 * per-corner radii, chevron arrows, a check mark, a bottom rule, and the layout and painting of an
 * icon, a text and a trailing arrow in one rectangle. Each helper keeps a pointer to the style and
 * a reference to its theme copy. drawIconTextArrow takes tinted icons and arrow sizes from the
 * theme and paints pixmaps and text through the style's drawItemPixmap and drawItemText.
 * iconTextArrowSize measures the same three parts, so a control can size itself before it is
 * painted.
 */
#include "KestoStyleHelper.h"

#include <QPainter>
#include <QPaintDevice>
#include <QPen>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "KestoColorPalette.h"
#include "KestoStyle.h"
#include "KestoStyleTheme.h"

namespace {

// Width and height of the arrow's zone: the arrow size less the line width, turned on its
// side for left and right.
QSizeF ArrowBox(Qt::ArrowType type, const QSizeF& size, double lineWidth) {
  const QSizeF box(size.width() - lineWidth, size.height() - lineWidth);
  // For an 8x4 size and a line width of 1 the zone is 7x3 for up and down arrows and 3x7 for left
  // and right ones.
  return (type == Qt::LeftArrow || type == Qt::RightArrow) ? box.transposed() : box;
}

// The horizontal room given to an arrow, both when measuring and when painting; with an arrow
// present it is also the smallest content height.
constexpr int kArrowWidth = 16;

}  // namespace

// The theme is held by reference, so it must outlive the helper; in KestoStyle the theme field is
// declared before every helper and is therefore built first.
KestoStyleHelper::KestoStyleHelper(const KestoStyle* style, const KestoStyleTheme& theme)
    : fStyle(style), fTheme(theme) {}

// ---- Shared drawing ------------------------------------------------------------------------

void KestoStyleHelper::drawRoundedRect(QPainter* painter, const QRect& rect, int topLeft, int topRight,
                                       int bottomLeft, int bottomRight) {
  if (painter == nullptr) return;
  // No radius may exceed half the shorter side: on a 20x10 rectangle a requested radius of 8
  // becomes 5.
  const int limit = std::max(0, std::min(rect.width(), rect.height()) / 2);
  const int tl = std::clamp(topLeft, 0, limit);
  const int tr = std::clamp(topRight, 0, limit);
  const int bl = std::clamp(bottomLeft, 0, limit);
  const int br = std::clamp(bottomRight, 0, limit);
  // Only the pen is replaced, so the fill comes from the caller's brush; save and restore hand the
  // caller back its own pen and hints.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(Qt::NoPen);
  const double x = rect.x();
  const double y = rect.y();
  const double w = rect.width();
  const double h = rect.height();
  const int rounded = (tl > 0) + (tr > 0) + (bl > 0) + (br > 0);
  QRectF shape;
  int r = 0;
  if (rounded == 0) {
    painter->drawRect(QRect(QPoint(rect.left() - 3, rect.top() - 3), QPoint(rect.right() + 3, rect.bottom() + 3)));
  } else if (rounded == 1) {
    // With one rounded corner, the shape reaches 2r past the two sides away from that corner, so
    // only that corner's curve lies inside the rectangle. Only tl = 4 on (0,0,20,10) gives the
    // shape (0,0,28,18).
    r = std::max({tl, tr, bl, br});
    const double left = (tl > 0 || bl > 0) ? x : x - 2 * r;
    const double top = (tl > 0 || tr > 0) ? y : y - 2 * r;
    shape = QRectF(left, top, w + 2 * r, h + 2 * r);
  } else if (rounded == 4 && tl == tr && tl == bl && tl == br) {
    r = tl;
    shape = QRectF(x, y, w, h);
  } else if (rounded == 2 && tl > 0 && tl == bl) {
    r = tl;
    shape = QRectF(x, y, w + 2 * r, h);
  } else if (rounded == 2 && tr > 0 && tr == br) {
    r = tr;
    shape = QRectF(x - 2 * r, y, w + 2 * r, h);
  } else if (rounded == 2 && tl > 0 && tl == tr) {
    r = tl;
    shape = QRectF(x, y, w, h + 2 * r);
  } else if (rounded == 2 && bl > 0 && bl == br) {
    r = bl;
    shape = QRectF(x, y - 2 * r, w, h + 2 * r);
  }
  // Three rounded corners, two diagonal ones, or unequal radii match no branch; r stays 0 and
  // nothing is filled.
  if (r > 0) painter->drawRoundedRect(shape, r, r, Qt::AbsoluteSize);
  painter->restore();
}

void KestoStyleHelper::drawRoundedRect(QPainter* painter, const QRect& rect, const KestoCornerRadii& radii) {
  drawRoundedRect(painter, rect, radii.topLeft, radii.topRight, radii.bottomLeft, radii.bottomRight);
}

void KestoStyleHelper::drawArrow(Qt::ArrowType type, const QColor& color, const QSizeF& size, double lineWidth,
                                 const QRect& rect, QPainter* painter) {
  if (painter == nullptr) return;
  const QSizeF box = ArrowBox(type, size, lineWidth);
  // The arrow's zone is centred in the rectangle, so the arrow keeps its size whatever the
  // rectangle's size.
  const double left = rect.x() + (rect.width() - box.width()) / 2.0;
  const double top = rect.y() + (rect.height() - box.height()) / 2.0;
  const double right = left + box.width();
  const double bottom = top + box.height();
  const double centre = left + box.width() / 2.0;
  const double middle = top + box.height() / 2.0;
  QPolygonF stroke;
  // The three points make an open chevron whose tip lies on the edge it points to; any other arrow
  // type returns before the painter is touched.
  switch (type) {
    case Qt::UpArrow: stroke << QPointF(left, bottom) << QPointF(centre, top) << QPointF(right, bottom); break;
    case Qt::DownArrow: stroke << QPointF(left, top) << QPointF(centre, bottom) << QPointF(right, top); break;
    case Qt::LeftArrow: stroke << QPointF(right, top) << QPointF(left, middle) << QPointF(right, bottom); break;
    case Qt::RightArrow: stroke << QPointF(left, top) << QPointF(right, middle) << QPointF(left, bottom); break;
    default: return;
  }
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setBrush(Qt::NoBrush);
  // The zone was shrunk by the line width, so the round caps of this pen stay within the requested
  // size.
  painter->setPen(QPen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::BevelJoin));
  painter->drawPolyline(stroke);
  painter->restore();
}

void KestoStyleHelper::drawCheckMark(QPainter* painter, const QRectF& rect, const QColor& color) {
  if (painter == nullptr) return;
  const double x = rect.x();
  const double y = rect.y();
  // Only the rectangle's top-left corner is used; the painter is not saved, so this pen and brush
  // stay set after the call.
  painter->setBrush(color);
  painter->setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QPointF tick[] = {{x + 0.73125, y + 4.14313}, {x + 4.36875, y + 7.48264}, {x + 11.2687, y + 0.696475}};
  painter->drawPolyline(tick, 3);
}

void KestoStyleHelper::drawBottomLine(QPainter* painter, const QRect& rect, const QColor& color, int width) {
  if (painter == nullptr) return;
  const double ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
  // The width is scaled by the device pixel ratio and rounded up, and a cosmetic pen is measured
  // in device pixels: width 1 at ratio 1.5 becomes 2.
  QPen pen(color, std::ceil(ratio * width), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
  pen.setCosmetic(true);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  // The line sits width pixels above the bottom edge: y = 0, height 20, width 2 draws at y = 18.
  const double lineY = rect.y() + rect.height() - width;
  painter->drawLine(QPointF(rect.x(), lineY), QPointF(rect.x() + rect.width(), lineY));
}

int KestoStyleHelper::combinedElementSize(int a, int b, int spacing) {
  // Spacing is added only between two present parts: (10, 0, 4) gives 10 and (10, 5, 4) gives 19.
  return a + b + ((a > 0 && b > 0) ? spacing : 0);
}

// ---- Icon, text and arrow ------------------------------------------------------------------

QSize KestoStyleHelper::iconTextArrowSize(const QIcon& icon, IconTintings, const QSize& iconSize, const QString& text,
                                          Qt::Alignment, const QFontMetrics& metrics, Qt::ArrowType arrow,
                                          int spacing, bool hideText, bool hideIcon, bool textBelowIcon,
                                          double) const {
  const QSize iconPart = (hideIcon || icon.isNull()) ? QSize(0, 0) : iconSize;
  QSize textPart(0, 0);
  if (!hideText && !text.isEmpty()) {
    textPart = metrics.size(0, text);
    // Four pixels of padding are added to the measured text width.
    textPart.rwidth() += 4;
  }
  if (arrow != Qt::NoArrow) {
    textPart.setHeight(std::max({kArrowWidth, textPart.height(), iconPart.height()}));
    textPart.setWidth(textPart.width() + (textPart.width() > 0 ? spacing : 0) + kArrowWidth);
  }
  // With a 16x16 icon, 40x14 text and spacing 4, the text part is 44x14 and the result 64x16; an
  // arrow raises the text part to 64x16 and the result to 84x16.
  if (textPart.width() <= 0 || textPart.height() <= 0) return iconPart;
  if (textBelowIcon)
    return QSize(std::max(iconPart.width(), textPart.width()),
                 iconPart.height() + (iconPart.height() > 0 ? spacing : 0) + textPart.height());
  return QSize(iconPart.width() + (iconPart.width() > 0 ? spacing : 0) + textPart.width(),
               std::max(iconPart.height(), textPart.height()));
}

bool KestoStyleHelper::drawIconTextArrow(const QIcon& icon, IconTintings tintings, const QSize& iconSize,
                                         const QString& text, Qt::Alignment alignment, const QFontMetrics& metrics,
                                         Qt::ArrowType arrow, int spacing, bool hideText, bool hideIcon,
                                         bool textBelowIcon, const QRect& rect, QStyle::State state,
                                         const QPalette& palette, QPalette::ColorRole textRole,
                                         KestoPalette::PaletteRole tintRole, QPainter* painter) const {
  if (painter == nullptr) return false;
  const int extraFlags = Qt::TextHideMnemonic | Qt::TextDontClip;
  int textFlags = int(alignment) | extraFlags;
  const bool enabled = state & QStyle::State_Enabled;
  const bool hovered = state & QStyle::State_MouseOver;
  const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
  QRect iconRect;
  QRect textRect;
  QRect arrowRect;
  QPixmap pixmap;
  const bool hasText = !hideText && !text.isEmpty();

  if (hideIcon || icon.isNull()) {
    // With no icon shown, the text gets the whole rectangle under the caller's alignment.
    if (!hideText) textRect = rect;
  } else {
    const QSize size = iconSize.boundedTo(rect.size());
    const double ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    // Disabled wins over hover; a hovered enabled control gets the Active icon mode.
    const QIcon::Mode mode = !enabled ? QIcon::Disabled : (hovered ? QIcon::Active : QIcon::Normal);
    const QIcon::State iconState = (state & QStyle::State_On) ? QIcon::On : QIcon::Off;
    pixmap = fTheme.tintedPixmap(icon, size, ratio, mode, iconState, tintings, palette.color(group, textRole),
                                 KestoColorPalette::color(KestoPalette::Normal, tintRole));
    if (!hasText) {
      iconRect = rect;
    } else if (textBelowIcon) {
      // Below the icon, the text takes a strip one font height tall at the bottom and is centred,
      // ignoring the caller's alignment.
      const int textHeight = metrics.height();
      iconRect = rect.adjusted(0, 0, 0, -(textHeight + spacing));
      textRect = QRect(rect.left(), rect.bottom() - textHeight + 1, rect.width(), textHeight);
      textFlags = Qt::AlignCenter | extraFlags;
    } else {
      // Beside the icon, the icon keeps its bounded width at the left and the text starts spacing
      // pixels further right, left aligned.
      const int iconRight = rect.x() + size.width() - 1;
      iconRect = QRect(QPoint(rect.x(), rect.y()), QPoint(iconRight, rect.bottom()));
      textRect = QRect(QPoint(iconRight + spacing, rect.y()), rect.bottomRight());
      textFlags = Qt::AlignLeft | Qt::AlignVCenter | extraFlags;
    }
  }

  if (arrow != Qt::NoArrow) {
    // The arrow takes the rightmost kArrowWidth + 1 pixels; for a rectangle spanning x 0 to 99
    // with spacing 4 the arrow spans 83 to 99 and the text or icon ends at 79. With neither
    // present the arrow takes the whole rectangle.
    arrowRect = QRect(rect.right() - kArrowWidth, rect.top(), kArrowWidth + 1, rect.height());
    const int end = rect.right() - (spacing + kArrowWidth);
    if (textRect.isValid())
      textRect.setRight(end);
    else if (iconRect.isValid())
      iconRect.setRight(end);
    else
      arrowRect = rect;
  }

  bool drew = false;
  if (!pixmap.isNull() && iconRect.isValid()) {
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    fStyle->drawItemPixmap(painter, iconRect, Qt::AlignCenter, pixmap);
    painter->restore();
    drew = true;
  }
  if (hasText && textRect.isValid()) {
    // Elision allows five pixels beyond the text rectangle before shortening the middle of the
    // text.
    const QString elided = metrics.elidedText(text, Qt::ElideMiddle, textRect.width() + 5);
    fStyle->drawItemText(painter, textRect, textFlags, palette, enabled, elided, textRole);
    drew = true;
  }
  if (arrowRect.isValid()) {
    drawArrow(arrow, palette.color(group, textRole), fTheme.arrowSize(hovered), fTheme.arrowLineSize(hovered),
              arrowRect, painter);
    drew = true;
  }
  // True when at least one of the icon, text or arrow was painted.
  return drew;
}
