#pragma once
// Flat interface of the core's condition variable, handed out as an untyped handle.
#include "VelmCoreExport.h"
#include "VelmMutex.h"

// A wait time meaning "until signalled".
enum : unsigned { kVelmWaitForever = 4294967295u };

VELM_EXTERN_C_BEGIN

// A new condition with count 1.
VELM_EXPORT void* VelmConditionCreate(void);
// The caller holds mutex. Waits until signalled; 0.
VELM_EXPORT int VelmConditionWait(void* condition, __VelmMutex* mutex);
// Waits at most milliseconds (kVelmWaitForever: no limit): 0 when signalled, ETIMEDOUT
// when the time ran out. The mutex is held again on return.
VELM_EXPORT int VelmConditionTimedWait(void* condition, __VelmMutex* mutex, unsigned milliseconds);
// Wakes every waiter; 0.
VELM_EXPORT int VelmConditionSignal(void* condition);
VELM_EXPORT int VelmConditionRefCount(void* condition);
VELM_EXPORT int VelmConditionRetain(void* condition);
VELM_EXPORT int VelmConditionRelease(void* condition);

VELM_EXTERN_C_END
