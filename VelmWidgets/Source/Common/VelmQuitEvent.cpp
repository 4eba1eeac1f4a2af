/*
 * Registers one custom event type at library load; each quit event carries it.
 */
#include "VelmQuitEvent.h"

int VelmQuitEvent::kEventType = QEvent::registerEventType(-1);

VelmQuitEvent::VelmQuitEvent() : QEvent(static_cast<QEvent::Type>(kEventType)) {}

VelmQuitEvent::~VelmQuitEvent() = default;
