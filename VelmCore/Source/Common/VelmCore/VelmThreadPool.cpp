#include "VelmThreadPool.h"

#include "Base/CBaseThreadPool.h"
#include "VelmErrorStatus.h"

int VelmThreadPoolPush(VelmThreadPoolProc procedure, void* context) {
  if (!procedure) return VELM_TRAIL(kVelmErrBadParameter);
  return CBaseThreadPool::GetSharedInstance()->Push(procedure, context);
}
