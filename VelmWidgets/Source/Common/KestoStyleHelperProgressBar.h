#pragma once
// Progress-bar painter: a thin rounded groove and bar, vertically centred, with no label. A
// busy bar (minimum equal to maximum) sweeps with an eased motion on the style's animation
// clock: it grows from the left during the first half of each sweep and shrinks toward the
// right during the second. Geometry is horizontal.
#include <QRect>
#include <QStyle>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class QPainter;
class QStyleOptionProgressBar;
class QWidget;

class KestoStyleHelperProgressBar : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // CE_ProgressBar (groove then contents, through the style), CE_ProgressBarGroove,
  // CE_ProgressBarContents; CE_ProgressBarLabel draws nothing.
  void drawControl(QStyle::ControlElement element, const QStyleOptionProgressBar* option, QPainter* painter,
                   const QWidget* widget) const;
  // SE_ProgressBarGroove, SE_ProgressBarContents; every other element is empty.
  QRect subElementRect(QStyle::SubElement element, const QStyleOptionProgressBar* option,
                       const QWidget* widget) const;
  // The contents of a busy bar `elapsed` milliseconds into the animation.
  QRect busyContentsRect(const QRect& groove, qint64 elapsed) const;
};
