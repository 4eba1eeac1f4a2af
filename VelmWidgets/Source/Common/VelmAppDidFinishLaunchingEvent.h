#pragma once
// Posted once by the application after its main window is built, just before the event
// loop starts. Carries the main window, borrowed: the event never touches or deletes it.
#include <QEvent>

#include "VelmCore/VelmCoreExport.h"

class QMainWindow;

class VELM_EXPORT VelmAppDidFinishLaunchingEvent : public QEvent {
 public:
  // Registered with Qt when the library loads; 0 before that, constant afterwards.
  static int kEventType;

  explicit VelmAppDidFinishLaunchingEvent(QMainWindow* mainWindow);
  ~VelmAppDidFinishLaunchingEvent() override;

  QMainWindow* mainWindow() const { return fMainWindow; }

 private:
  QMainWindow* fMainWindow;
};
