/*
 * Wraps one pthread mutex made recursive at construction, so its holder may relock it; Lock and
 * Unlock pass POSIX results through.
 */
#include "CBaseMutex.h"

CBaseMutex::CBaseMutex() {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&fMutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

CBaseMutex::~CBaseMutex() { pthread_mutex_destroy(&fMutex); }

int CBaseMutex::Lock() { return pthread_mutex_lock(&fMutex); }

int CBaseMutex::Unlock() { return pthread_mutex_unlock(&fMutex); }

bool CBaseMutex::TryLock() { return pthread_mutex_trylock(&fMutex) == 0; }
