#pragma once
// A detached thread behind the handle __VelmThread, and the process's thread priority
// levels.
#include <pthread.h>

#include <cstddef>

#include "CBaseCore.h"
#include "VelmThread.h"

class VELM_EXPORT CBaseThread : public CBaseCore {
 public:
  CBaseThread() = default;
  ~CBaseThread() override;

  // Starts a detached thread that sets its own priority to the minimum level and runs
  // procedure(this, context). The thread holds a reference on this object while it runs.
  // 0, or 1002 (trailed) when the system cannot make the thread.
  int Start(VelmThreadProc procedure, void* context);

  void* Context() const { return fContext; }

  static size_t GetCurrentThreadStackSize();
  static void* GetCurrentThreadBaseAddress();

  // The five scheduling priorities behind the levels 0 to 4.
  struct PriorityTable {
    int minimum;
    int belowNormal;
    int normal;
    int aboveNormal;
    int maximum;
  };
  // The table of a policy ranging from minimum to maximum whose normal priority is normal.
  static PriorityTable MakePriorityTable(int minimum, int normal, int maximum);
  // The level whose priority is priority (2 when none matches).
  static int LevelOfPriority(const PriorityTable& table, int priority);
  // The priority of level (normal outside 0-4).
  static int PriorityOfLevel(const PriorityTable& table, int level);

  // The process's table, computed at the first use from the nice value of the calling
  // thread (its normal priority) and the range of nice values.
  static const PriorityTable& ProcessPriorityTable();
  // The nice value that carries priority.
  static int NiceOfPriority(int priority) { return -priority; }

  // Records level for the calling thread and applies as much of it as the system allows;
  // returns the level recorded before (see VelmThreadSetPriority).
  static int SetPriority(int level);
  // The level recorded for the calling thread.
  static int GetPriority();

 private:
  static void* ThreadBody(void* self);

  pthread_t fThread{};
  void* fContext = nullptr;
  VelmThreadProc fProcedure = nullptr;
};
