#pragma once
// Flat interface of the core's detached threads and of the calling thread.
#include <cstddef>
#include <cstdint>

#include "VelmCoreExport.h"

class CBaseThread;
typedef CBaseThread __VelmThread;

// Runs on the new thread with its thread object and the context given to VelmThreadStart.
typedef void* (*VelmThreadProc)(__VelmThread* thread, void* context);

// Priority levels of VelmThreadSetPriority.
enum : int {
  kVelmThreadPriorityMinimum = 0,
  kVelmThreadPriorityBelowNormal = 1,
  kVelmThreadPriorityNormal = 2,
  kVelmThreadPriorityAboveNormal = 3,
  kVelmThreadPriorityMaximum = 4
};

VELM_EXTERN_C_BEGIN

// A new thread object with count 1.
VELM_EXPORT __VelmThread* VelmThreadCreate(void);
// Runs procedure(thread, context) on a new detached thread, which holds a reference on
// the thread object until the procedure returns. 0, or 1002 when no thread could be made.
VELM_EXPORT int VelmThreadStart(__VelmThread* thread, VelmThreadProc procedure, void* context);
VELM_EXPORT int VelmThreadRetain(__VelmThread* thread);
VELM_EXPORT int VelmThreadRelease(__VelmThread* thread);
// 0, or -1 when a signal interrupted the sleep.
VELM_EXPORT int VelmThreadSleep(unsigned milliseconds);
// The kernel id of the calling thread.
VELM_EXPORT uint32_t VelmThreadGetCurrentThreadID(void);
// Gives the calling thread the priority of level (a level outside 0-4 means normal) and
// returns the level it had before.
VELM_EXPORT int VelmThreadSetPriority(int level);
VELM_EXPORT size_t VelmThreadGetCurrentThreadStackSize(void);
// The top (highest address) of the calling thread's stack.
VELM_EXPORT void* VelmThreadGetCurrentThreadBaseAddress(void);

// The calling thread's kernel id, by the process family's name (the same value as
// VelmThreadGetCurrentThreadID).
VELM_EXPORT uint32_t VelmProcessGetCurrentThreadID(void);
// True on the process's initial thread, whatever main thread the process recorded.
VELM_EXPORT bool VelmProcessGetIsMainThread(void);

VELM_EXTERN_C_END
