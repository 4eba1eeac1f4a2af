#pragma once
// A recursive mutex behind the handle __VelmMutex: the thread that holds it may lock it
// again and must unlock it as many times.
#include <pthread.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmMutex.h"

class CBaseMutex : public CBaseCore {
 public:
  CBaseMutex();
  ~CBaseMutex() override;

  // POSIX results: 0 on success.
  int Lock();
  int Unlock();
  // True when the lock was taken without waiting.
  bool TryLock();

  pthread_mutex_t* NativeHandle() { return &fMutex; }

 private:
  pthread_mutex_t fMutex;
};
