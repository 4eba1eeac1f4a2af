#pragma once
// Scroll-bar painter: only a thin rounded thumb along the bar's outer edge (no arrows, no
// track). Its geometry reserves no space for arrows.
#include <QRect>
#include <QStyle>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class QPainter;
class QStyleOptionSlider;
class QWidget;

class KestoStyleHelperScrollBar : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // CC_ScrollBar: the thumb, through the style's CE_ScrollBarSlider in the thumb rectangle.
  void drawComplexControl(const QStyleOptionSlider* option, QPainter* painter, const QWidget* widget) const;
  // CE_ScrollBarSlider: a capsule of scrollBarVisualSize along the bottom (horizontal) or the
  // right (vertical) of the rectangle; other elements draw nothing.
  void drawControl(QStyle::ControlElement element, const QStyleOptionSlider* option, QPainter* painter,
                   const QWidget* widget) const;
  // Rectangles relative to the bar's origin: the thumb, the pages on either side of it and the
  // whole groove; arrows, first and last are empty.
  QRect subControlRect(const QStyleOptionSlider* option, QStyle::SubControl subControl,
                       const QWidget* widget) const;
};
