#pragma once
// Slider painter: a thin rounded groove (or the option's gradient) with a band from the
// origin value to the current value, and a round handle that grows while active. Geometry is
// horizontal, measured from the slider's own origin.
#include <QRect>
#include <QStyle>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionSlider;
class QPainter;
class QWidget;

class KestoStyleHelperSlider : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // CC_Slider: the groove, then the handle.
  void drawComplexControl(const KestoStyleOptionSlider* option, QPainter* painter, const QWidget* widget) const;
  void drawGroove(const KestoStyleOptionSlider* option, QPainter* painter, const QWidget* widget) const;
  void drawHandle(const KestoStyleOptionSlider* option, QPainter* painter, const QWidget* widget) const;
  // SC_SliderHandle: the handle square; every other sub-control: the option rectangle.
  QRect subControlRect(const KestoStyleOptionSlider* option, QStyle::SubControl subControl,
                       const QWidget* widget) const;
  // The option rectangle, for every element.
  QRect subElementRect(QStyle::SubElement element, const KestoStyleOptionSlider* option,
                       const QWidget* widget) const;
  // The handle is active (large) when the option allows it, the slider is enabled and it is
  // checked or hovered.
  bool isSliderHandleActive(const KestoStyleOptionSlider* option) const;
};
