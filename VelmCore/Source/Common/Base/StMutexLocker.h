#pragma once
// Scoped lock of a core mutex. Never retains the mutex: the mutex must outlive the locker.
// A scope that calls Unlock calls Lock again before it ends.
#include "VelmCore/VelmMutex.h"

class StMutexLocker {
 public:
  StMutexLocker() = default;
  explicit StMutexLocker(__VelmMutex* mutex);
  StMutexLocker(const StMutexLocker&) = delete;
  StMutexLocker& operator=(const StMutexLocker&) = delete;
  ~StMutexLocker();

  // For an empty locker: holds mutex and locks it when it is not null.
  void LockMutex(__VelmMutex* mutex);
  // Unlock and lock the held mutex again; nothing when none is held.
  void Unlock();
  void Lock();

 private:
  __VelmMutex* fMutex = nullptr;
};
