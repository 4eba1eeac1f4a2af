#pragma once
// Disables a widget's updates for the guard's lifetime (and, in HideWidget mode, hides it),
// then restores the visibility and the updates-enabled state it found.
#include "VelmCore/VelmCoreExport.h"

class QWidget;

class VELM_EXPORT VelmQtUpdatesBlocker {
 public:
  enum BlockingMode : int { BlockUpdates = 0, HideWidget = 1 };

  VelmQtUpdatesBlocker(QWidget* widget, BlockingMode mode = BlockUpdates);
  VelmQtUpdatesBlocker(const VelmQtUpdatesBlocker&) = delete;
  VelmQtUpdatesBlocker& operator=(const VelmQtUpdatesBlocker&) = delete;
  virtual ~VelmQtUpdatesBlocker();

 private:
  bool fWasEnabled = true;
  BlockingMode fMode;
  bool fWasVisible = true;
  QWidget* fWidget;
};
