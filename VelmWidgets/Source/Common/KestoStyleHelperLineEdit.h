#pragma once
// Line-edit painter: the rounded background of line edits and text edits, filled and
// outlined in the colour of their border style and state.
#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionLineEdit;
class QPainter;
class QWidget;

class KestoStyleHelperLineEdit : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // PE_PanelLineEdit: the background shape, filled and outlined by a 2-pixel pen of the same
  // colour.
  void drawPrimitive(const KestoStyleOptionLineEdit* option, QPainter* painter, const QWidget* widget) const;
  // The background path (quarter arcs of the left and right radii, straight sides) inset by
  // half the pen width, drawn with the painter's current pen and brush.
  void drawBackgroundBorderShape(const KestoStyleOptionLineEdit* option, QPainter* painter,
                                 const QWidget* widget) const;
};
