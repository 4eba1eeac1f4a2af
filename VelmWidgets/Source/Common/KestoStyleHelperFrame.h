#pragma once
// Frame painter: filled frames with chosen rounded corners (or the dark overlay), frame
// lines (boxes, horizontal and vertical lines, menu and combo-box separators), and the panes
// of framed pane widgets in their standard, list and sub-pane styles.
#include "KestoStyleHelper.h"
#include "VelmCore/VelmCoreExport.h"

class KestoStyleOptionFrame;
class KestoStyleOptionFramePane;
class QPainter;
class QWidget;

class KestoStyleHelperFrame : public KestoStyleHelper {
 public:
  using KestoStyleHelper::KestoStyleHelper;

  // PE_Frame and the fill of PE_FrameGroupBox: the frame brush in the option's corner shape.
  void drawPrimitive(const KestoStyleOptionFrame* option, QPainter* painter, const QWidget* widget) const;
  // CE_ShapedFrame: a pane by its pane style, otherwise by the frame shape.
  void drawControl(const KestoStyleOptionFrame* option, QPainter* painter, const QWidget* widget) const;

  void drawStandardPane(const KestoStyleOptionFramePane* option, QPainter* painter, const QWidget* widget) const;
  void drawListPane(const KestoStyleOptionFramePane* option, QPainter* painter, const QWidget* widget) const;
  void drawSubPane(const KestoStyleOptionFramePane* option, QPainter* painter, const QWidget* widget) const;
  // The pane's bottom line.
  void drawPaneLine(const KestoStyleOptionFramePane* option, QPainter* painter, const QWidget* widget) const;
};
