#include "CBaseCondition.h"

#include <time.h>

#include "CBaseMutex.h"

CBaseCondition::CBaseCondition() {
  // Timed waits run on the monotonic clock: a wall clock set back does not stretch them.
  pthread_condattr_t attributes;
  pthread_condattr_init(&attributes);
  pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
  pthread_cond_init(&fCondition, &attributes);
  pthread_condattr_destroy(&attributes);
}

CBaseCondition::~CBaseCondition() { pthread_cond_destroy(&fCondition); }

int CBaseCondition::Wait(__VelmMutex* mutex, unsigned milliseconds) {
  CoreRef<CBaseMutex> held(mutex);
  if (milliseconds == kVelmWaitForever) {
    pthread_cond_wait(&fCondition, mutex->NativeHandle());
    return 0;
  }
  // The deadline is on the condition's clock (see the constructor).
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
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
