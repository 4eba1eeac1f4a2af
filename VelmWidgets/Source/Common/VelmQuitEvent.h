#pragma once
// Posted to the application object when the application must quit; the application closes
// its main window on receiving it.
#include <QEvent>

#include "VelmCore/VelmCoreExport.h"

class VELM_EXPORT VelmQuitEvent : public QEvent {
 public:
  // Registered with Qt when the library loads; 0 before that, constant afterwards.
  static int kEventType;

  VelmQuitEvent();
  ~VelmQuitEvent() override;
};
