#pragma once
// Tab-bar tab painter: the tab's rounded background, its icon and text in the tab's state
// colour, and its size.
#include <QRect>
#include <QSize>
#include <QStyle>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionTab;
class QPainter;
class QWidget;

class KestoStyleHelperTab : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // CE_TabBarTab: the shape, then the label with the theme's font and colour, through the style.
  void drawControl(const KestoStyleOptionTab* option, QPainter* painter, const QWidget* widget) const;
  // CE_TabBarTabShape.
  void drawTabShape(const KestoStyleOptionTab* option, QPainter* painter, const QWidget* widget) const;
  // CE_TabBarTabLabel: icon and text inside the rounded corners or the padding.
  void drawTabLabel(const KestoStyleOptionTab* option, QPainter* painter, const QWidget* widget) const;
  // Every tab sub-element is the whole option rectangle.
  QRect subElementRect(QStyle::SubElement element, const KestoStyleOptionTab* option, const QWidget* widget) const;
  // The label at its widest state plus padding and rounded corners (contents size unused).
  QSize sizeFromContents(const KestoStyleOptionTab* option, const QSize& contentsSize, const QWidget* widget) const;
};
