#pragma once
// Tool-button painter: an optional button-like background, a highlight behind the icon of a
// checked icon button, the icon, text and arrow, and the button's size.
#include <QRect>
#include <QSize>
#include <QStyle>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionToolButton;
class QPainter;
class QWidget;

class KestoStyleHelperToolButton : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // CC_ToolButton: the panel, then the label, both through the style.
  void drawComplexControl(const KestoStyleOptionToolButton* option, QPainter* painter, const QWidget* widget) const;
  // PE_PanelButtonTool: the background style's fill and the checked icon's highlight.
  void drawToolButtonShape(const KestoStyleOptionToolButton* option, QPainter* painter, const QWidget* widget) const;
  // CE_ToolButtonLabel: icon, text and arrow; a rounded square when there is none of them.
  void drawToolButtonLabel(const KestoStyleOptionToolButton* option, QPainter* painter, const QWidget* widget) const;
  // Every sub-control is the whole option rectangle.
  QRect subControlRect(const KestoStyleOptionToolButton* option, QStyle::SubControl subControl,
                       const QWidget* widget) const;
  // The label at its widest state plus padding and rounded ends; never narrower than tall.
  QSize sizeFromContents(const KestoStyleOptionToolButton* option, const QSize& contentsSize,
                         const QWidget* widget) const;
};
