#pragma once
// Item-view painter: the rows and items of list, tree and table views (background, check
// indicator or tick, tinted icon, elided text), the drop indicator and branch arrows, and
// the layout and size of an item.
#include <QRect>
#include <QSize>
#include <QStyle>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionViewItem;
class QPainter;
class QStyleOption;
class QWidget;

class KestoStyleHelperItemView : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // CE_ItemViewItem: background, check indicator, decoration and text, each in the rectangle
  // the style's subElementRect gives it.
  void drawControl(const KestoStyleOptionViewItem* option, QPainter* painter, const QWidget* widget) const;
  // PE_PanelItemViewItem: the option's background brush, or the selection colour; an
  // unselected item without a background brush draws nothing.
  void drawItem(const KestoStyleOptionViewItem* option, QPainter* painter, const QWidget* widget) const;
  // PE_PanelItemViewRow: as drawItem.
  void drawItemRow(const KestoStyleOptionViewItem* option, QPainter* painter, const QWidget* widget) const;
  // PE_IndicatorItemViewItemDrop: a line along the bottom of the option rectangle.
  void drawItemDrop(const QStyleOption* option, QPainter* painter, const QWidget* widget) const;
  // PE_IndicatorBranch: a down (open) or right arrow for an item with children.
  void drawIndicatorBranch(const KestoStyleOptionViewItem* option, QPainter* painter, const QWidget* widget) const;
  // SE_ItemViewItemCheckIndicator, SE_ItemViewItemDecoration, SE_ItemViewItemText; an invalid
  // rectangle for a part the item does not have or another element.
  QRect subElementRect(QStyle::SubElement element, const KestoStyleOptionViewItem* option,
                       const QWidget* widget) const;
  // CT_ItemViewItem: decoration, check indicator and text side by side in the widest font,
  // plus the padding.
  QSize sizeFromContents(const KestoStyleOptionViewItem* option, const QSize& contentsSize,
                         const QWidget* widget) const;

 private:
  struct Layout {
    QRect checkIndicator;
    QRect decoration;
    QRect text;
  };
  Layout layout(const KestoStyleOptionViewItem* option, const QWidget* widget) const;
  void drawBackground(const KestoStyleOptionViewItem* option, QPainter* painter) const;
};
