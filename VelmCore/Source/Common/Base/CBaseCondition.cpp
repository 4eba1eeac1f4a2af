#include "CBaseCondition.h"

#include <time.h>

#include "CBaseMutex.h"

CBaseCondition::CBaseCondition() { pthread_cond_init(&fCondition, nullptr); }

CBaseCondition::~CBaseCondition() { pthread_cond_destroy(&fCondition); }

int CBaseCondition::Wait(__VelmMutex* mutex, unsigned milliseconds) {
  CoreRef<CBaseMutex> held(mutex);
  if (milliseconds == kVelmWaitForever) {
    pthread_cond_wait(&fCondition, mutex->NativeHandle());
    return 0;
  }
  // The deadline is wall-clock time, the clock of a condition with default attributes.
  timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return pthread_cond_timedwait(&fCondition, mutex->NativeHandle(), &deadline);
}

int CBaseCondition::Signal() {
  pthread_cond_broadcast(&fCondition);
  return 0;
}
