#include "CBaseMainThreadProcess.h"

CBaseMainThreadProcess::CBaseMainThreadProcess(VelmMainThreadProc procedure, void* context,
                                               CFDictionaryRef parameters)
    : fProcedure(procedure), fContext(context), fParameters(parameters) {}

CBaseMainThreadProcess::~CBaseMainThreadProcess() {
  if (fParameters) CFRelease(fParameters);
}

void CBaseMainThreadProcess::Run() {
  if (fProcedure) fProcedure(fContext, fParameters);
}
