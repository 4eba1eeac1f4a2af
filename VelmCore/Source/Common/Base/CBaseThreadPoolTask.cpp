/*
 * Stores a pool work item's procedure and context, then calls the procedure when run.
 */
#include "CBaseThreadPoolTask.h"

CBaseThreadPoolTask::~CBaseThreadPoolTask() = default;

void CBaseThreadPoolTask::SetProc(VelmThreadPoolProc procedure, void* context) {
  // A later call replaces both; the context is only kept, never freed here.
  fProcedure = procedure;
  fContext = context;
}

void CBaseThreadPoolTask::Run() {
  if (fProcedure) fProcedure(fContext);
}
