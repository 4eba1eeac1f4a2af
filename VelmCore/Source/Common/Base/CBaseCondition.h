#pragma once
// A condition variable whose waits take milliseconds (on the monotonic clock, whatever the
// wall clock does); a signal wakes every waiter.
#include <pthread.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmCondition.h"
#include "VelmCore/VelmMutex.h"

class CBaseCondition : public CBaseCore {
 public:
  CBaseCondition();
  ~CBaseCondition() override;

  // The caller holds mutex; it is held again when the wait returns. milliseconds of
  // kVelmWaitForever waits until signalled (result 0); otherwise the result is that of
  // the timed wait: 0 when signalled, ETIMEDOUT when the time ran out.
  int Wait(__VelmMutex* mutex, unsigned milliseconds);
  // Wakes every waiter; always 0.
  int Signal();

 private:
  pthread_cond_t fCondition;
};
