/*
 * Rejects a null procedure, then queues the call on the shared pool, turning an allocation failure
 * into kVelmErrOutOfMemory.
 */
#include "VelmThreadPool.h"

#include <new>

#include "Base/CBaseThreadPool.h"
#include "VelmErrorStatus.h"

int VelmThreadPoolPush(VelmThreadPoolProc procedure, void* context) {
  if (!procedure) return VELM_TRAIL(kVelmErrBadParameter);
  try {
    return CBaseThreadPool::GetSharedInstance()->Push(procedure, context);
  } catch (const std::bad_alloc&) {
    return VELM_TRAIL(kVelmErrOutOfMemory);
  }
}
