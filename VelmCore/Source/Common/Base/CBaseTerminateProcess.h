#pragma once
// One watch for the end of a process: its id and the procedure to call then.
#include <sys/types.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmProcess.h"

class CBaseTerminateProcess : public CBaseCore {
 public:
  CBaseTerminateProcess(pid_t pid, VelmTerminationProc procedure, void* context);

  pid_t GetPID() const { return fPID; }
  // procedure(context).
  void Fire();

 private:
  pid_t fPID;
  VelmTerminationProc fProcedure;
  void* fContext;
};
