/*
 * Holds one core mutex pointer, locking it on construction or LockMutex and unlocking in the
 * destructor; a null mutex does nothing.
 */
#include "StMutexLocker.h"

#include "CBaseMutex.h"

StMutexLocker::StMutexLocker(__VelmMutex* mutex) { LockMutex(mutex); }

StMutexLocker::~StMutexLocker() { Unlock(); }

void StMutexLocker::LockMutex(__VelmMutex* mutex) {
  if (fMutex) return;
  fMutex = mutex;
  Lock();
}

void StMutexLocker::Unlock() {
  if (fMutex) fMutex->Unlock();
}

void StMutexLocker::Lock() {
  if (fMutex) fMutex->Lock();
}
