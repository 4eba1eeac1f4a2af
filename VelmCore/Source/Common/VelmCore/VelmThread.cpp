/*
 * Forwards the flat thread calls to CBaseThread and LinuxThread, adding a null check on the thread
 * object and turning its failures into statuses.
 */
#include "VelmThread.h"

#include <time.h>

#include "Base/CBaseThread.h"
#include "LinuxThread.h"
#include "VelmErrorStatus.h"

__VelmThread* VelmThreadCreate(void) { return new CBaseThread(); }

int VelmThreadStart(__VelmThread* thread, VelmThreadProc procedure, void* context) {
  // A null thread is traced as a bad parameter; VELM_TRY passes on a failing Start, so 0 comes
  // only after Start succeeded.
  if (!thread) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(thread->Start(procedure, context));
  return kVelmNoErr;
}

// Answers whatever AddRef or Release answers, and 0 for a null thread, without logging.
int VelmThreadRetain(__VelmThread* thread) { return thread ? thread->AddRef() : 0; }

int VelmThreadRelease(__VelmThread* thread) { return thread ? thread->Release() : 0; }

int VelmThreadSleep(unsigned milliseconds) {
  // Splits the milliseconds into seconds and nanoseconds: 1500 gives 1 s and 500000000 ns. An
  // interrupted sleep is not resumed.
  const timespec duration{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  return nanosleep(&duration, nullptr);
}

uint32_t VelmThreadGetCurrentThreadID(void) { return LinuxThread::CurrentThreadID(); }

int VelmThreadSetPriority(int level) { return CBaseThread::SetPriority(level); }

size_t VelmThreadGetCurrentThreadStackSize(void) { return CBaseThread::GetCurrentThreadStackSize(); }

void* VelmThreadGetCurrentThreadBaseAddress(void) { return CBaseThread::GetCurrentThreadBaseAddress(); }

uint32_t VelmProcessGetCurrentThreadID(void) { return LinuxThread::CurrentThreadID(); }

bool VelmProcessGetIsMainThread(void) { return LinuxThread::IsMainThread(); }
