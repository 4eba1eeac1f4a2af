/*
 * Registers one custom event type at library load and builds events that copy a user's identifier
 * and e-mail address.
 */
#include "VelmUserEmailEvent.h"

int VelmUserEmailEvent::kEventType = QEvent::registerEventType(-1);

// Delegates with the registered type, which leaves the second constructor free for derived types.
VelmUserEmailEvent::VelmUserEmailEvent(const QString& userId, const QString& userEmail)
    : VelmUserEmailEvent(static_cast<QEvent::Type>(kEventType), userId, userEmail) {}

VelmUserEmailEvent::VelmUserEmailEvent(QEvent::Type type, const QString& userId, const QString& userEmail)
    : QEvent(type), fUserId(userId), fUserEmail(userEmail) {}

VelmUserEmailEvent::~VelmUserEmailEvent() = default;
