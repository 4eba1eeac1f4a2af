#pragma once
// Push-button painter: the button's shape in its eleven button styles (capsules, half
// capsules, tab buttons, text-only and link buttons), its icon and text, and its size.
#include <QRect>
#include <QSize>
#include <QStyle>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionButton;
class QPainter;
class QWidget;

class KestoStyleHelperButton : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // CE_PushButton: the bevel, then the label in the contents rectangle, both through the style.
  void drawControl(const KestoStyleOptionButton* option, QPainter* painter, const QWidget* widget) const;
  // CE_PushButtonBevel: the background in the button style's shape and state colour.
  void drawButtonShape(const KestoStyleOptionButton* option, QPainter* painter, const QWidget* widget) const;
  // CE_PushButtonLabel: icon and text inside the rounded ends or the padding.
  void drawButtonLabel(const KestoStyleOptionButton* option, QPainter* painter, const QWidget* widget) const;
  // Every push-button sub-element is the whole option rectangle.
  QRect subElementRect(QStyle::SubElement element, const KestoStyleOptionButton* option, const QWidget* widget) const;
  // The label at its widest state plus the padding and the rounded ends (contents size unused).
  QSize sizeFromContents(const KestoStyleOptionButton* option, const QSize& contentsSize, const QWidget* widget) const;

  // Path shapes in the painter's pen and brush: a capsule with half-circle ends of the larger
  // left and right radii (straight where a radius is below 1), and a tab with quarter-circle
  // top corners and a straight bottom.
  void drawNormalButtonShape(const KestoStyleOptionButton* option, QPainter* painter, const QWidget* widget) const;
  void drawTabButtonShape(const KestoStyleOptionButton* option, QPainter* painter, const QWidget* widget) const;
};
