/*
 * Holds a process id with a procedure and its context; Fire calls the procedure only when one is
 * set.
 */
#include "CBaseTerminateProcess.h"

CBaseTerminateProcess::CBaseTerminateProcess(pid_t pid, VelmTerminationProc procedure, void* context)
    : fPID(pid), fProcedure(procedure), fContext(context) {}

void CBaseTerminateProcess::Fire() {
  if (fProcedure) fProcedure(fContext);
}
