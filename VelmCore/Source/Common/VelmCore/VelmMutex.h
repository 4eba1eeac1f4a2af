#pragma once
// Flat interface of the core's recursive mutex.
#include "VelmCoreExport.h"

class CBaseMutex;
typedef CBaseMutex __VelmMutex;

VELM_EXTERN_C_BEGIN

// A new recursive mutex with count 1.
VELM_EXPORT __VelmMutex* VelmMutexCreate(void);
// POSIX results: 0 on success.
VELM_EXPORT int VelmMutexLock(__VelmMutex* mutex);
VELM_EXPORT int VelmMutexUnlock(__VelmMutex* mutex);
// True when the lock was taken without waiting.
VELM_EXPORT bool VelmMutexTryLock(__VelmMutex* mutex);
VELM_EXPORT int VelmMutexRefCount(__VelmMutex* mutex);
VELM_EXPORT int VelmMutexRetain(__VelmMutex* mutex);
VELM_EXPORT int VelmMutexRelease(__VelmMutex* mutex);

VELM_EXTERN_C_END
