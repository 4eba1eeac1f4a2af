#include "VelmAppDidFinishLaunchingEvent.h"

int VelmAppDidFinishLaunchingEvent::kEventType = QEvent::registerEventType(-1);

VelmAppDidFinishLaunchingEvent::VelmAppDidFinishLaunchingEvent(QMainWindow* mainWindow)
    : QEvent(static_cast<QEvent::Type>(kEventType)), fMainWindow(mainWindow) {}

VelmAppDidFinishLaunchingEvent::~VelmAppDidFinishLaunchingEvent() = default;
