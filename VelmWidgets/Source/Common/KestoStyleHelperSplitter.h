#pragma once
// Splitter-handle painter: drawn only while the handle is hovered or pressed, as a band with
// two grip bars.
#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class QPainter;
class QStyleOption;
class QWidget;

class KestoStyleHelperSplitter : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // CE_Splitter.
  void drawControl(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
};
