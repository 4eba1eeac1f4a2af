#pragma once
// A piece of work for a task queue (CBaseTaskQueue). Subclasses implement Run, which polls
// GetStop and returns early once it is set, and TaskComplete, called after Run on the same
// thread. The queue gives the task its key, number and submit time when it is queued.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include <atomic>

#include "CBaseCore.h"

class CBaseTask : public CBaseCore {
 public:
  CBaseTask();
  ~CBaseTask() override;

  // The work; the queue does not use the result.
  virtual int Run() = 0;
  // Stores the stop flag; the queue sets it when it stops.
  virtual void SetStop(bool stop);
  // Called after Run, on the same thread.
  virtual void TaskComplete() = 0;
  // -1 when this task runs before other (higher priority, or equal priority and queued
  // earlier), 1 when after, 0 when other is null or both rank the same.
  virtual int Compare(CBaseTask* other);

  // Puts every field back to its state at creation.
  void Reset();

  // The key the queue gave the task ("<queue id>-<number>"); borrowed; null until queued.
  void SetKey(CFStringRef key);
  CFStringRef GetKey() const { return fKey.get(); }
  // The number the queue gave the task; -1 until queued.
  void SetTaskNumber(SInt32 number) { fTaskNumber = number; }
  SInt32 GetTaskNumber() const { return fTaskNumber; }
  // For diagnostics only; borrowed.
  void SetDisplayName(CFStringRef name);
  CFStringRef GetDisplayName() const { return fDisplayName.get(); }

  // When the task was queued (CBaseThread::MonotonicSeconds); 0 before.
  void SetSubmitTime(double time) { fSubmitTime = time; }
  double GetSubmitTime() const { return fSubmitTime; }
  // Larger runs earlier; 0 at creation.
  void SetPriority(UInt32 priority) { fPriority = priority; }
  UInt32 GetPriority() const { return fPriority; }
  bool GetStop() const { return fStop.load(std::memory_order_acquire); }
  // A GPU task may take a GPU slot of a queue that has some; set before pushing.
  void SetGPU(bool gpu) { fGPU = gpu; }
  bool GetGPU() const { return fGPU; }
  // The GPU slot the task runs in, or -1 for a CPU slot.
  void SetSlot(SInt32 slot) { fSlot = slot; }
  SInt32 GetSlot() const { return fSlot; }

 private:
  CFRef<CFStringRef> fKey;
  SInt32 fTaskNumber = -1;
  double fSubmitTime = 0;
  UInt32 fPriority = 0;
  std::atomic<bool> fStop{false};
  bool fGPU = false;
  SInt32 fSlot = -1;
  CFRef<CFStringRef> fDisplayName;
};
