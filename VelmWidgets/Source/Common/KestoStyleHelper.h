#pragma once
// The base of the style's control painters, and the drawing they share: rounded rectangles
// with per-corner radii, chevron arrows, the check mark, bottom lines, and the layout of an
// icon, a text and an arrow in one rectangle. Each painter holds the owning style, through
// which it calls the proxy's drawing and geometry, and the style's copy of the theme.
#include <QFontMetrics>
#include <QIcon>
#include <QPalette>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStyle>

#include "KestoCornerRadii.h"
#include "KestoIconPalette.h"
#include "KestoPalette.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyle;
class KestoStyleTheme;
class QColor;
class QPainter;

class KestoStyleHelper {
 public:
  using IconTintings = KestoIconPalette::IconTintings;

  KestoStyleHelper(const KestoStyle* style, const KestoStyleTheme& theme);

  const KestoStyle* style() const { return fStyle; }
  const KestoStyleTheme& theme() const { return fTheme; }

  // Fills the rectangle with the painter's brush, rounding the corners whose radius is above
  // 0 (each clamped to half the smaller side). The square corners are placed outside the
  // rectangle, so callers draw inside a clipped area; combinations other than one corner,
  // one side's two equal corners or four equal corners draw nothing. No radius: the
  // rectangle grown by 3 pixels on every side.
  static void drawRoundedRect(QPainter* painter, const QRect& rect, int topLeft, int topRight, int bottomLeft,
                              int bottomRight);
  static void drawRoundedRect(QPainter* painter, const QRect& rect, const KestoCornerRadii& radii);
  // A two-stroke chevron pointing up, down, left or right, centred in the rectangle.
  static void drawArrow(Qt::ArrowType type, const QColor& color, const QSizeF& size, double lineWidth,
                        const QRect& rect, QPainter* painter);
  // A two-stroke tick from the rectangle's top-left; the painter's pen and brush are changed.
  static void drawCheckMark(QPainter* painter, const QRectF& rect, const QColor& color);
  // A line of `width` logical pixels along the bottom of the rectangle.
  static void drawBottomLine(QPainter* painter, const QRect& rect, const QColor& color, int width);
  // a + b, with the spacing between them only when both are positive.
  static int combinedElementSize(int a, int b, int spacing);

  // The size that drawIconTextArrow needs (the ratio is not used).
  QSize iconTextArrowSize(const QIcon& icon, IconTintings tintings, const QSize& iconSize, const QString& text,
                          Qt::Alignment alignment, const QFontMetrics& metrics, Qt::ArrowType arrow, int spacing,
                          bool hideText, bool hideIcon, bool textBelowIcon, double devicePixelRatio) const;
  // Lays out and draws the icon (tinted by the theme), the text (elided in the middle) and
  // the arrow; true when something was drawn.
  bool drawIconTextArrow(const QIcon& icon, IconTintings tintings, const QSize& iconSize, const QString& text,
                         Qt::Alignment alignment, const QFontMetrics& metrics, Qt::ArrowType arrow, int spacing,
                         bool hideText, bool hideIcon, bool textBelowIcon, const QRect& rect, QStyle::State state,
                         const QPalette& palette, QPalette::ColorRole textRole, KestoPalette::PaletteRole tintRole,
                         QPainter* painter) const;

 protected:
  const KestoStyle* fStyle;
  const KestoStyleTheme& fTheme;
};
