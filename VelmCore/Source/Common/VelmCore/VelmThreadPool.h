#pragma once
// Flat interface of the process-wide thread pool.
#include "VelmCoreExport.h"

// One piece of pool work: called once with the context given to VelmThreadPoolPush.
typedef void (*VelmThreadPoolProc)(void* context);

VELM_EXTERN_C_BEGIN

// Queues one call of procedure(context) on the shared pool and returns 0 at once. The call
// runs soon on a pool thread other than the caller's; calls start in push order. The
// context is passed unchanged and must stay valid until the call has used it.
VELM_EXPORT int VelmThreadPoolPush(VelmThreadPoolProc procedure, void* context);

VELM_EXTERN_C_END
