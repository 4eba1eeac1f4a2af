#pragma once
// Check-box and radio-button indicator painter: a ring with a dot (half a dot when partially
// checked), or a tick inside menus.
#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class QPainter;
class QStyleOption;
class QWidget;

class KestoStyleHelperCheckbox : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // PE_IndicatorCheckBox and PE_IndicatorRadioButton.
  void drawPrimitive(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
};
