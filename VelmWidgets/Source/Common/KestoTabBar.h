#pragma once
// Tab bar that tracks the tab under the pointer and hands it to the style in each tab's
// option, so that the style can draw a hover look. GUI thread only.
#include <QTabBar>

#include "VelmCore/VelmCoreExport.h"

class KestoTabBar : public QTabBar {
  Q_OBJECT

 public:
  explicit KestoTabBar(QWidget* parent = nullptr);

  // The tab under the pointer, -1 for none.
  int hoveredTabIndex() const { return fHoveredTabIndex; }

  // Mouse moves update the hovered tab and are consumed; a leave clears it.
  bool eventFilter(QObject* object, QEvent* event) override;

 protected:
  // Each tab through the style as a KestoStyleOptionTab carrying the hovered index.
  void paintEvent(QPaintEvent* event) override;

 private:
  int fHoveredTabIndex = -1;
};
