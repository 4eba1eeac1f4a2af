/*
 * A guard that blocks a QObject's signals while it lives, then restores the blocked state the
 * object had before; a null object makes it do nothing.
 */
#include "VelmQtSignalBlocker.h"

#include <QObject>

VelmQtSignalBlocker::VelmQtSignalBlocker(QObject* object)
    : fObject(object), fWasBlocked(object != nullptr && object->signalsBlocked()) {
  if (fObject != nullptr) fObject->blockSignals(true);
}

VelmQtSignalBlocker::~VelmQtSignalBlocker() {
  if (fObject != nullptr) fObject->blockSignals(fWasBlocked);
}
