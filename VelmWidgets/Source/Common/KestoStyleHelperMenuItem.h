#pragma once
// Menu painter: the menu's panel and frame as one rounded rectangle in the menu-item
// background of the state.
#include <QStyle>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionMenuItem;
class QPainter;
class QWidget;

class KestoStyleHelperMenuItem : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // PE_FrameMenu and PE_PanelMenu: the option rectangle rounded by the menu radii.
  void drawPrimitive(QStyle::PrimitiveElement element, const KestoStyleOptionMenuItem* option, QPainter* painter,
                     const QWidget* widget) const;
  // CE_MenuEmptyArea and CE_MenuItem as a plain filled rectangle (the style draws menu items
  // itself and does not call this).
  void drawControl(QStyle::ControlElement element, const KestoStyleOptionMenuItem* option, QPainter* painter,
                   const QWidget* widget) const;
};
