#pragma once
// One procedure waiting for the main thread, with its context and parameters.
#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmProcess.h"

class CBaseMainThreadProcess : public CBaseCore {
 public:
  // Takes over the caller's reference on parameters (may be null).
  CBaseMainThreadProcess(VelmMainThreadProc procedure, void* context, CFDictionaryRef parameters);
  ~CBaseMainThreadProcess() override;

  // procedure(context, parameters).
  void Run();

 private:
  VelmMainThreadProc fProcedure;
  void* fContext;
  CFRef<CFDictionaryRef> fParameters;
};
