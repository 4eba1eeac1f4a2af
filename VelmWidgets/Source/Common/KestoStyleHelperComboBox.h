#pragma once
// Combo-box painter: the capsule of the combo box, its label with a down arrow, its preferred
// sub-control rectangles and the width of its popup list.
#include <QRect>
#include <QSize>
#include <QStyle>

#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionComboBox;
class QComboBox;
class QPainter;
class QWidget;

class KestoStyleHelperComboBox : public KestoStyleHelper {
 public:
  // Width of the arrow column of an editable combo box, before the right radius.
  static constexpr int kArrowWidth = 16;

  using KestoStyleHelper::KestoStyleHelper;

  // CC_ComboBox: the shape, through the style's PE_PanelButtonTool. The label is drawn when
  // the widget asks for CE_ComboBoxLabel.
  void drawComplexControl(const KestoStyleOptionComboBox* option, QPainter* painter, const QWidget* widget) const;
  // A capsule in the background colour of the state; nothing for BackgroundStyleNone.
  void drawComboBoxShape(const KestoStyleOptionComboBox* option, QPainter* painter, const QWidget* widget) const;
  // The current icon and text with a down arrow, between the rounded ends.
  void drawComboBoxLabel(const KestoStyleOptionComboBox* option, QPainter* painter, const QWidget* widget) const;
  // Frame, edit field and arrow: the preferred rectangle at the option's top-left (an editable
  // box splits it into field and arrow); the popup: as wide as its widest item; others: the
  // option rectangle.
  QRect subControlRect(const KestoStyleOptionComboBox* option, QStyle::SubControl subControl,
                       const QWidget* widget) const;
  // The label's size in the widest font (given a valid contentsSize, a stock combo box's:
  // at least its contents, the widest item; at least one line high) plus the padding, widened where a radius, taken at
  // that height, exceeds it.
  QSize sizeFromContents(const KestoStyleOptionComboBox* option, const QSize& contentsSize,
                         const QWidget* widget) const;
  // Whether the row of the combo box's model carries check-state data.
  static bool isUserCheckable(const QComboBox* combo, int row);

 private:
  int popupWidth(const QWidget* widget) const;
};
