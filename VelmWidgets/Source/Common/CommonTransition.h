#pragma once
// Small window transitions: fading a widget's window opacity in or out, and a drop shadow.
// The animations belong to the widget and delete themselves when they stop. GUI thread only.
#include "VelmCore/VelmCoreExport.h"

class QWidget;

class VELM_EXPORT CommonTransition {
 public:
  CommonTransition() = delete;

  // Window opacity from 0 to 1 over the time, linearly.
  static void fadeIn(QWidget* widget, int milliseconds);
  // Window opacity from 1 to 0 over the time.
  static void fadeOut(QWidget* widget, int milliseconds);
  // An opaque (25, 25, 25) drop shadow, blur radius 16, offset (0, 1), owned by the widget.
  static void addDropShadow(QWidget* widget);
};
