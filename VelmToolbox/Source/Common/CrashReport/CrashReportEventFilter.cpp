/*
 * Installed on the application object, this filter waits for the launch-finished event. It then
 * gives the controller the event's main window and starts the crash service.
 */
#include "CrashReportEventFilter.h"

#include <QCoreApplication>

#include "CrashReportController.h"
#include "VelmAppDidFinishLaunchingEvent.h"

bool CrashReportEventFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && VelmAppDidFinishLaunchingEvent::kEventType != 0 &&
      event->type() == VelmAppDidFinishLaunchingEvent::kEventType) {
    CrashReportController& controller = CrashReportController::instance();
    controller.setMainWindow(static_cast<VelmAppDidFinishLaunchingEvent*>(event)->mainWindow());
    controller.startService();
  }
  // Returning false lets the event go on to the application.
  return false;
}
