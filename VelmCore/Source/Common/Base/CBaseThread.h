#pragma once
// A detached thread behind the handle __VelmThread, and the process's thread priority
// levels. A thread object started without a procedure is a worker of the thread pool
// (CBaseThreadPool): it runs work items handed to it until the pool retires it.
#include <atomic>
#include <cstddef>

#include "CBaseCondition.h"
#include "VelmCore/CBaseCore.h"
#include "CBaseMutex.h"
#include "CBaseThreadPoolTask.h"
#include "VelmCore/VelmThread.h"

class CBaseThreadPool;

class CBaseThread : public CBaseCore {
 public:
  CBaseThread() = default;
  ~CBaseThread() override;

  // Starts a detached thread that sets its own priority to the minimum level and runs
  // procedure(this, context), or the worker loop RunWorkItem when procedure is null. The
  // thread holds a reference on this object while it runs. Each start runs its own
  // procedure and context, also when one object is started again (from any thread) before
  // an earlier start's thread has begun.
  // 0, or 1002 (trailed, and logged with what the system said) when the system cannot make
  // the thread or memory runs out for it; never throws.
  int Start(VelmThreadProc procedure, void* context);
  // Start without a log line: 0, or the system's error number (ENOMEM when the start's own
  // record cannot be had), for callers that log a burst of failures once.
  int TryStart(VelmThreadProc procedure, void* context) noexcept;
  // What a failure of TryStart means, for a log line.
  static const char* SystemErrorText(int err) noexcept;

  // Pool workers. SetThreadPool makes this object a worker of pool (not retained) and
  // creates its wake-up condition and worker lock.
  void SetThreadPool(CBaseThreadPool* pool);
  // Under the worker lock: holds item (retained; may be null) in place of the current one.
  void SetTask(CBaseThreadPoolTask* item);
  // Wakes the worker waiting for work; 0.
  int Signal();
  // Under the worker lock: lets the worker's loop end once it waits for work, and wakes it.
  void Retire();
  // Seconds on the monotonic clock (any wall-clock change leaves it alone): the pool's idle
  // times and the task queues' order.
  static double MonotonicSeconds();
  // When the worker last finished an item (MonotonicSeconds; 0 before).
  double GetTimeWorkCompleted() const { return fTimeWorkCompleted.load(std::memory_order_relaxed); }
  // The worker loop, on the worker's thread: runs the current item, reports itself idle to
  // the pool and waits for the next item, until it is retired while idle.
  void RunWorkItem();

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
  static void* ThreadBody(void* start);

  // Pool-worker state, guarded by fWorkerLock.
  CoreRef<CBaseThreadPoolTask> fTask;
  CBaseThreadPool* fThreadPool = nullptr;
  CoreRef<CBaseCondition> fCondition;
  CoreRef<CBaseMutex> fWorkerLock;
  std::atomic<double> fTimeWorkCompleted{0.0};
  bool fRetired = false;
};
