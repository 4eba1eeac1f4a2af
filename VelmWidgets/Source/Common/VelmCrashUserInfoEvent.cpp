#include "VelmCrashUserInfoEvent.h"

int VelmCrashUserInfoEvent::kEventType = QEvent::registerEventType(-1);

VelmCrashUserInfoEvent::VelmCrashUserInfoEvent(const QString& userId, const QString& userName,
                                               const QString& userEmail)
    : VelmUserEmailEvent(static_cast<QEvent::Type>(kEventType), userId, userEmail), fUserName(userName) {}

VelmCrashUserInfoEvent::~VelmCrashUserInfoEvent() = default;
