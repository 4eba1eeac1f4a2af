#pragma once
// Watches the application object for the launch-finished event and then starts the crash
// service. Never consumes an event.
#include <QObject>

class CrashReportEventFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override;
};
