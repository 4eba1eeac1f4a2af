#pragma once
// Spin-box painter: a capsule with the spin box's label, part of which may be drawn bold and
// underlined. No step buttons are drawn.
#include <QSize>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionSpinBox;
class QPainter;
class QWidget;

class KestoStyleHelperSpinBox : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // Room for the up and down arrows of a stock spin box.
  static constexpr int kStockArrowWidth = 16;

  // CC_SpinBox: the capsule, then the label.
  void drawComplexControl(const KestoStyleOptionSpinBox* option, QPainter* painter, const QWidget* widget) const;
  // The label, left-aligned and vertically centred between the rounded ends; the characters
  // [emphasisStart, emphasisEnd) bold and underlined.
  void drawSpinBoxLabel(const KestoStyleOptionSpinBox* option, QPainter* painter, const QWidget* widget) const;
  // The label's size (given a valid contentsSize, a stock spin box's: its contents and its
  // arrows; at least one line high) plus the padding, widened where a radius, taken at that height, exceeds the
  // padding.
  QSize sizeFromContents(const KestoStyleOptionSpinBox* option, const QSize& contentsSize,
                         const QWidget* widget) const;
};
