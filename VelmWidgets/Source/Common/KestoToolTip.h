#pragma once
// The rich tooltip panel of a tool button: its content on the frame's body, faded in over
// 150 ms and placed beside the button on the button's side, inside the button's window.
// GUI thread only.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "KestoToolButton.h"
#include "KestoToolTipContentFrame.h"
#include "VelmCore/VelmCoreExport.h"

class KestoToolTipContent;

class VELM_EXPORT KestoToolTip : public KestoToolTipContentFrame {
  Q_OBJECT

 public:
  explicit KestoToolTip(QWidget* parent = nullptr);

  // Fills the content, sizes the panel to its hint, shows and fades it in, and moves it to
  // the position `placement` chooses for the button's rectangle inside its window's frame.
  void showAndPosition(const QString& imagePath, const QString& title, const QString& detailed, const QString& link,
                       const QPoint& globalCursor, KestoToolButton* button);

  // The top-left corner for a panel of `panelSize` beside `buttonRect` (global coordinates):
  // the first candidate of the direction that lies wholly inside `allowed`; for the automatic
  // direction the fitting candidate nearest the cursor (sum of the x and y distances, the
  // earlier on a tie). (0, 0) when none fits.
  static QPoint placement(KestoToolButton::ToolTipDirection direction, const QRect& buttonRect, const QSize& panelSize,
                          const QRect& allowed, const QPoint& globalCursor);

  KestoToolTipContent* content() const { return fContent; }

 private:
  KestoToolTipContent* fContent;  // child of the body
};
