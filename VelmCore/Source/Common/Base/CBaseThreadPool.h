#pragma once
// The process-wide pool of worker threads. Work is handed to the first idle worker, or to
// a new one when none is idle: there is no upper bound on the number of workers, so work
// never waits for another piece of work. A monitor ends workers idle for more than
// kIdleSeconds, every kMonitorIntervalMs.
//
// A worker thread the system refuses to make is logged once for each run of such failures,
// with what the system said, and tried again every 100 ms (IsFailingToMakeThreads says so
// meanwhile).
//
// Threads: the dispatcher hands pending work out in push order; the monitor ends idle
// workers; Push and the counts may be called from any thread.
// Locks: the pending lock is held alone, to queue work, to wait for it and to take it off
// the line, never while the dispatcher hands it out; the workers lock is taken before a
// worker's own lock. The dispatcher makes a new worker's thread holding no lock, so neither
// Push nor a worker that finished its item waits on thread creation. A worker holds its
// own lock only to take or drop its work item, never while the item runs, so an item may
// take any lock (a task queue's, which is taken before the pending lock).
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include <atomic>

#include "CBaseCondition.h"
#include "VelmCore/CBaseCore.h"
#include "CBaseMutex.h"
#include "CBaseThread.h"
#include "CBaseThreadPoolTask.h"
#include "VelmCore/VelmThreadPool.h"

class CBaseThreadPool : public CBaseCore {
 public:
  static constexpr unsigned kMonitorIntervalMs = 30000;
  static constexpr double kIdleSeconds = 20.0;

  // The shared pool, created with its dispatcher and monitor threads on the first call
  // (once, also when threads race to make it). It is never destroyed.
  static CBaseThreadPool* GetSharedInstance();

  // Queues procedure(context); 0.
  int Push(VelmThreadPoolProc procedure, void* context);

  // Called by a worker on its own thread when it finished its item: the worker becomes
  // the last idle one and drops its item.
  void IdleThread(CBaseThread* worker);

  // Ends every idle worker that finished its last item more than kIdleSeconds before now
  // (CBaseThread::MonotonicSeconds). The monitor calls it with the current time.
  void RemoveUnusedThreads(double now);
  void RemoveUnusedThreads();

  // Snapshots of the number of workers, all of them or the idle or busy ones.
  CFIndex GetThreadCount();
  CFIndex GetIdleThreadCount();
  CFIndex GetBusyThreadCount();

  // True from a failure to make a worker thread until a worker thread is made again: work
  // that needs a new worker waits meanwhile (the dispatcher tries again every 100 ms).
  bool IsFailingToMakeThreads() const;

 private:
  CBaseThreadPool();
  ~CBaseThreadPool() override;

  void StartThreads();
  // Dispatcher loop: hands pending work to workers, in push order.
  void Run();
  // Gives item to an idle worker or a new one; 0, or 1002 when no thread could be made.
  int RunTask(CBaseThreadPoolTask* item);
  // Starts a new worker's thread: 0, or what the system said (an allocation failure made by
  // the test probe at kWorkerStart stands for ENOMEM).
  int StartWorker(CBaseThread* worker);
  // Monitor loop.
  void MonitorIdleThreads();

  static void* ThreadPoolProc(__VelmThread* thread, void* context);
  static void* MonitorIdleThreadsProc(__VelmThread* thread, void* context);

  CFRef<CFMutableArrayRef> fAllThreads;
  CFRef<CFMutableArrayRef> fIdleThreads;
  CFRef<CFMutableArrayRef> fBusyThreads;
  CoreRef<CBaseMutex> fThreadsLock;
  CFRef<CFMutableArrayRef> fPending;
  CoreRef<CBaseMutex> fPendingLock;
  CoreRef<CBaseThread> fDispatcherThread;
  CoreRef<CBaseThread> fMonitorThread;
  CoreRef<CBaseCondition> fPendingCondition;
  std::atomic<bool> fFailingToMakeThreads{false};
};
