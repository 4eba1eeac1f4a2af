#pragma once
// One piece of work of the thread pool: a procedure and its context (not owned).
#include "VelmCore/CBaseCore.h"
#include "VelmCore/VelmThreadPool.h"

class CBaseThreadPoolTask : public CBaseCore {
 public:
  CBaseThreadPoolTask() = default;
  ~CBaseThreadPoolTask() override;

  void SetProc(VelmThreadPoolProc procedure, void* context);
  // Calls procedure(context); nothing when no procedure is set.
  void Run();

 private:
  VelmThreadPoolProc fProcedure = nullptr;
  void* fContext = nullptr;
};
