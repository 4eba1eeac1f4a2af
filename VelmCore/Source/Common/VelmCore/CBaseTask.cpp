/*
 * Defines the task's stop flag, how it ranks against another task, and how Reset clears its fields
 * back to their initial values.
 */
#include "CBaseTask.h"

CBaseTask::CBaseTask() = default;

CBaseTask::~CBaseTask() = default;

void CBaseTask::SetStop(bool stop) { fStop.store(stop, std::memory_order_release); }

int CBaseTask::Compare(CBaseTask* other) {
  if (!other) return 0;
  // Priority decides first, so 5 against 3 gives -1 and the 5 runs first. Submit time breaks ties,
  // with the earlier task first.
  if (fPriority != other->fPriority) return fPriority > other->fPriority ? -1 : 1;
  if (fSubmitTime < other->fSubmitTime) return -1;
  if (fSubmitTime > other->fSubmitTime) return 1;
  return 0;
}

void CBaseTask::Reset() {
  fKey.reset();
  fTaskNumber = -1;
  fSubmitTime = 0;
  fPriority = 0;
  fStop.store(false, std::memory_order_release);
  fGPU = false;
  fSlot = -1;
  fDisplayName.reset();
}

void CBaseTask::SetKey(CFStringRef key) { fKey = CFRef<CFStringRef>(key); }

void CBaseTask::SetDisplayName(CFStringRef name) { fDisplayName = CFRef<CFStringRef>(name); }
