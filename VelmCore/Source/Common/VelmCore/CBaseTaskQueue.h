#pragma once
// Runs queued tasks (CBaseTask) on the shared thread pool in priority order, at most a
// given number at a time. Waiting tasks are kept sorted by descending priority and then by
// the time they were queued. A scheduler run on the pool takes them one at a time and
// starts each when a slot is free: CPU slots for any task, GPU slots (up to 32) for tasks
// marked as GPU tasks. A queue with fewer than 2 slots in all runs its tasks one after
// another on the scheduler's own thread.
//
// The owner stops the queue (or lets every task finish) before releasing it.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include <atomic>

#include "Base/CBaseCondition.h"
#include "CBaseCore.h"
#include "Base/CBaseMutex.h"
#include "CBaseTask.h"

class CBaseTaskQueue : public CBaseCore {
 public:
  CBaseTaskQueue();
  ~CBaseTaskQueue() override;

  // Hooks around a task's work; nothing here. PreprocessTask is called only for tasks run
  // on the scheduler's thread.
  virtual void PreprocessTask(CBaseTask* task);
  virtual void PostprocessTask(CBaseTask* task);
  // Runs task at once (fewer than 2 slots), or waits for a slot and hands it to the pool.
  virtual int ScheduleTask(CBaseTask* task);

  // maximumQueued 0 means no limit: a push waits while more than maximumQueued tasks are
  // queued. 0.
  int Initialize(CFStringRef queueID, SInt32 maximumQueued, SInt32 maximumConcurrent);
  int InitializeWithGPUTasks(CFStringRef queueID, SInt32 maximumQueued, SInt32 maximumConcurrent,
                             SInt32 gpuSlotCount);
  void SetQueueID(CFStringRef queueID);
  CFStringRef GetQueueID() const { return fQueueID.get(); }

  // Accepts pushes again and starts a scheduler run when none is running.
  int Start();
  // Queues task (retained) unless the queue is stopped, waiting while the queue is over
  // its limit; 0 also when the task is dropped. A task already queued keeps its place.
  int Push(CBaseTask* task);
  // Queues every task of tasks (CBaseTask objects) in order, without limit and also on a
  // stopped queue.
  int PushTasks(CFArrayRef tasks);
  // Gives task its next key and number without queuing it.
  void AssignTaskID(CBaseTask* task);
  // Refuses further pushes, tells every queued and running task to stop and returns once
  // every one of them has finished. Nothing on a stopped queue.
  void Stop();
  // Queued plus running tasks.
  int TaskCount();
  // Removes the queued task whose key is this very string object (not an equal one).
  void RemoveQueuedTask(CFStringRef key);
  // Removes every queued task; running ones go on.
  void RemoveQueuedTasksOnly();
  // Removes every queued task and waits until no task runs.
  void RemoveQueuedTasks();
  // New arrays (the caller releases them) of the queued or running tasks, in queue order.
  CFArrayRef GetQueuedTasksCopy();
  CFArrayRef GetRunningTasksCopy();
  // Writes the queued tasks to the standard error stream.
  void DumpQueuedTasks();

 private:
  struct TaskRun;

  void PushInternal(CBaseTask* task);
  void AssignTaskIDInternal(CBaseTask* task);
  static CFComparisonResult TaskComparatorFunction(const void* value1, const void* value2, void* context);
  int StartExecutingIfNeeded();
  static void SchedulerEntryPoint(void* queue);
  void ScheduleTasks();
  CBaseTask* GetNextTaskCopy();
  static void TaskEntryPoint(void* run);
  void DoTask(CoreRef<CBaseTask> task);
  void SignalAllTasksStop();
  void WaitForRunningTasksToComplete();
  // Under the queue lock.
  void RemoveRunningTask(CBaseTask* task);
  bool IsIdle() const;

  CFRef<CFMutableArrayRef> fQueuedTasks;
  CFRef<CFMutableArrayRef> fRunningTasks;
  CFRef<CFMutableDictionaryRef> fQueuedTasksByKey;
  CoreRef<CBaseMutex> fQueueLock;
  CoreRef<CBaseCondition> fRoomCondition;
  CoreRef<CBaseMutex> fSlotLock;
  CoreRef<CBaseCondition> fSlotCondition;
  SInt32 fMaximumQueued = 0;
  SInt32 fMaximumConcurrent = 0;
  SInt32 fFreeSlots = 0;
  SInt32 fGPUSlotCount = 0;
  UInt32 fFreeGPUSlots = 0;
  SInt32 fQueuedGPUTasks = 0;
  SInt32 fNextTaskNumber = 0;
  CFRef<CFStringRef> fQueueID;
  bool fSchedulerRunning = false;
  bool fAccepting = false;
  // Signalled when a scheduler run ends and when a task leaves the running array.
  CoreRef<CBaseCondition> fSchedulerDone;
  std::atomic<SInt32> fSchedulerRuns{0};
};
