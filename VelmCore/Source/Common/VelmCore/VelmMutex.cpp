/*
 * Flat wrappers over CBaseMutex that forward each call to the object; a null handle gives EINVAL
 * for lock and unlock, false for try-lock, and 0 for the count calls.
 */
#include "VelmMutex.h"

#include <cerrno>

#include "Base/CBaseMutex.h"

__VelmMutex* VelmMutexCreate(void) { return new CBaseMutex(); }

int VelmMutexLock(__VelmMutex* mutex) { return mutex ? mutex->Lock() : EINVAL; }

int VelmMutexUnlock(__VelmMutex* mutex) { return mutex ? mutex->Unlock() : EINVAL; }

bool VelmMutexTryLock(__VelmMutex* mutex) { return mutex && mutex->TryLock(); }

int VelmMutexRefCount(__VelmMutex* mutex) { return mutex ? mutex->RefCount() : 0; }

int VelmMutexRetain(__VelmMutex* mutex) { return mutex ? mutex->AddRef() : 0; }

int VelmMutexRelease(__VelmMutex* mutex) { return mutex ? mutex->Release() : 0; }
