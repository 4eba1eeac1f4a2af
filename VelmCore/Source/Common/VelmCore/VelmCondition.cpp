/*
 * Flat C functions over CBaseCondition: each turns the untyped handle from VelmConditionCreate
 * back into a CBaseCondition and forwards the call. Null handles answer EINVAL for waits and
 * signals, and 0 for the count functions.
 */
#include "VelmCondition.h"

#include <cerrno>

#include "Base/CBaseCondition.h"

namespace {
CBaseCondition* AsCondition(void* condition) { return static_cast<CBaseCondition*>(condition); }
}  // namespace

void* VelmConditionCreate(void) { return new CBaseCondition(); }

int VelmConditionWait(void* condition, __VelmMutex* mutex) {
  // An unlimited wait is a timed wait with kVelmWaitForever, so both paths share the null checks.
  return VelmConditionTimedWait(condition, mutex, kVelmWaitForever);
}

int VelmConditionTimedWait(void* condition, __VelmMutex* mutex, unsigned milliseconds) {
  if (!condition || !mutex) return EINVAL;
  return AsCondition(condition)->Wait(mutex, milliseconds);
}

int VelmConditionSignal(void* condition) { return condition ? AsCondition(condition)->Signal() : EINVAL; }

int VelmConditionRefCount(void* condition) { return condition ? AsCondition(condition)->RefCount() : 0; }

int VelmConditionRetain(void* condition) { return condition ? AsCondition(condition)->AddRef() : 0; }

int VelmConditionRelease(void* condition) { return condition ? AsCondition(condition)->Release() : 0; }
