/*
 * Holds a procedure, its context and adopted parameters until Run calls it; with a null procedure
 * Run does nothing.
 */
#include "CBaseMainThreadProcess.h"

CBaseMainThreadProcess::CBaseMainThreadProcess(VelmMainThreadProc procedure, void* context,
                                               CFDictionaryRef parameters)
    : fProcedure(procedure), fContext(context), fParameters(CFRef<CFDictionaryRef>::Adopt(parameters)) {}

CBaseMainThreadProcess::~CBaseMainThreadProcess() = default;

void CBaseMainThreadProcess::Run() {
  if (fProcedure) fProcedure(fContext, fParameters);
}
