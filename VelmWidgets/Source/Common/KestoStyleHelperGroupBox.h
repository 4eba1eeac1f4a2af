#pragma once
// Group-box painter: the box as two rounded panels, the frame and the contents inside it.
#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionGroupBox;
class QPainter;
class QWidget;

class KestoStyleHelperGroupBox : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // The frame brush over the option rectangle, then the contents brush over the style's
  // SC_GroupBoxContents rectangle, both in the theme's group-box radii.
  void drawPrimitive(const KestoStyleOptionGroupBox* option, QPainter* painter, const QWidget* widget) const;
};
