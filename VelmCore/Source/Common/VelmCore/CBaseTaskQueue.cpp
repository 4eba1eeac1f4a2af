/*
 * Keeps waiting tasks in an array sorted by rank and indexed by key, and moves each one to a
 * running array when the single active scheduler run takes it. Push and PushTasks insert under
 * fQueueLock and start a scheduler run when none is active. The run drops that lock while
 * ScheduleTask waits under fSlotLock for a CPU or GPU slot, then hands the task to the pool. There
 * DoTask runs it, frees the slot and removes it from the running array. Stop, RemoveQueuedTasks
 * and the destructor wait on fSchedulerDone until nothing is queued, running or scheduling.
 */
#include "CBaseTaskQueue.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "Base/CBaseThread.h"
#include "Base/StMutexLocker.h"
#include "VelmErrorStatus.h"
#include "VelmThreadPool.h"
#include "VelmUtilsStrings.h"

namespace {

// Longest wait between two looks at the queue while waiting for it to empty.
constexpr unsigned kIdleCheckMs = 10;

// Both task lists and every snapshot use CBaseCore's array callbacks for their elements.
CFMutableArrayRef MakeTaskArray() {
  return CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks);
}

CBaseTask* TaskAt(CFArrayRef tasks, CFIndex index) {
  return static_cast<CBaseTask*>(const_cast<void*>(CFArrayGetValueAtIndex(tasks, index)));
}

CFIndex IndexOfTask(CFArrayRef tasks, const CBaseTask* task) {
  return CFArrayGetFirstIndexOfValue(tasks, CFRangeMake(0, CFArrayGetCount(tasks)), task);
}

// Bit i set means GPU slot i is free; for example, 3 slots give 0b111. A count of 32 or more
// yields all 32 bits, because shifting 1u by 32 would be undefined.
UInt32 FreeGPUSlotMask(SInt32 count) {
  if (count <= 0) return 0;
  if (count >= 32) return 0xFFFFFFFFu;
  return (1u << count) - 1u;
}

}  // namespace

// What the pool hands to TaskEntryPoint: the queue and the task with the scheduler's
// reference.
struct CBaseTaskQueue::TaskRun {
  // Not owned. The queue stays alive because waiting for idle includes this task leaving the
  // running array.
  CBaseTaskQueue* queue;
  CoreRef<CBaseTask> task;
};

// The key index retains its string keys through the standard CF callbacks. The locks and
// conditions are created later, in InitializeWithGPUTasks.
CBaseTaskQueue::CBaseTaskQueue()
    : fQueuedTasks(CFRef<CFMutableArrayRef>::Adopt(MakeTaskArray())),
      fRunningTasks(CFRef<CFMutableArrayRef>::Adopt(MakeTaskArray())),
      fQueuedTasksByKey(CFRef<CFMutableDictionaryRef>::Adopt(CFDictionaryCreateMutable(
          kCFAllocatorDefault, 0, &kCFTypeDictionaryKeyCallBacks, &CBaseCore::sDictionaryValueCallbacks))) {}

CBaseTaskQueue::~CBaseTaskQueue() {
  // An uninitialized queue has no lock, and Push and Start refuse to work on it, so there is
  // nothing to wait for.
  if (!fQueueLock) return;
  // Running tasks and scheduler runs still use the locks when they end.
  WaitForRunningTasksToComplete();
}

void CBaseTaskQueue::PreprocessTask(CBaseTask*) {}

void CBaseTaskQueue::PostprocessTask(CBaseTask*) {}

int CBaseTaskQueue::Initialize(CFStringRef queueID, SInt32 maximumQueued, SInt32 maximumConcurrent) {
  // A queue with no GPU slots.
  return InitializeWithGPUTasks(queueID, maximumQueued, maximumConcurrent, 0);
}

int CBaseTaskQueue::InitializeWithGPUTasks(CFStringRef queueID, SInt32 maximumQueued, SInt32 maximumConcurrent,
                                           SInt32 gpuSlotCount) {
  fMaximumQueued = maximumQueued;
  fMaximumConcurrent = maximumConcurrent;
  // Every slot starts free. For example, maximumConcurrent 4 with gpuSlotCount 2 gives four CPU
  // slots and the mask 0b11.
  fFreeSlots = maximumConcurrent;
  fGPUSlotCount = gpuSlotCount;
  fFreeGPUSlots = FreeGPUSlotMask(gpuSlotCount);
  SetQueueID(queueID);
  fQueueLock = CoreRef<CBaseMutex>::Adopt(new CBaseMutex());
  fRoomCondition = CoreRef<CBaseCondition>::Adopt(new CBaseCondition());
  fSlotLock = CoreRef<CBaseMutex>::Adopt(new CBaseMutex());
  fSlotCondition = CoreRef<CBaseCondition>::Adopt(new CBaseCondition());
  fSchedulerDone = CoreRef<CBaseCondition>::Adopt(new CBaseCondition());
  // Pushes are accepted right after initialization; Start is only needed after Stop.
  fAccepting = true;
  return kVelmNoErr;
}

void CBaseTaskQueue::SetQueueID(CFStringRef queueID) { fQueueID = CFRef<CFStringRef>(queueID); }

int CBaseTaskQueue::Start() {
  if (!fQueueLock) return VELM_TRAIL(kVelmErrCannotOperate);
  StMutexLocker locker(fQueueLock.get());
  fAccepting = true;
  // If nothing is queued, the new run finds the queue empty and ends at once.
  return StartExecutingIfNeeded();
}

int CBaseTaskQueue::Push(CBaseTask* task) {
  if (!task || !fQueueLock) return VELM_TRAIL(kVelmErrBadParameter);
  StMutexLocker locker(fQueueLock.get());
  // Reports success even though the task is dropped.
  if (!fAccepting) return kVelmNoErr;
  if (fMaximumQueued != 0) {
    // The queue waits only while the count is above the limit. With fMaximumQueued 2, a push with
    // 2 tasks queued goes ahead and makes 3; a push with 3 queued waits. The wait releases
    // fQueueLock until a task is taken or removed, or the queue is stopped.
    while (fAccepting && CFArrayGetCount(fQueuedTasks.get()) > fMaximumQueued)
      fRoomCondition->Wait(fQueueLock.get(), kVelmWaitForever);
    // Stopped while this push waited for room.
    if (!fAccepting) return kVelmNoErr;
  }
  PushInternal(task);
  return StartExecutingIfNeeded();
}

int CBaseTaskQueue::PushTasks(CFArrayRef tasks) {
  if (!tasks || !fQueueLock) return VELM_TRAIL(kVelmErrBadParameter);
  StMutexLocker locker(fQueueLock.get());
  for (CFIndex i = 0, count = CFArrayGetCount(tasks); i < count; ++i)
    if (CBaseTask* task = TaskAt(tasks, i)) PushInternal(task);
  return StartExecutingIfNeeded();
}

void CBaseTaskQueue::AssignTaskID(CBaseTask* task) {
  if (!task) return;
  // The lock guards fNextTaskNumber, which pushes also advance.
  StMutexLocker locker(fQueueLock.get());
  AssignTaskIDInternal(task);
}

void CBaseTaskQueue::AssignTaskIDInternal(CBaseTask* task) {
  // For a queue ID "q" and number 7, the key is "q-7". Every call uses up one number.
  CFRef<CFStringRef> key = CFRef<CFStringRef>::Adopt(
      CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@-%d"), fQueueID.get(), fNextTaskNumber));
  task->SetKey(key.get());
  task->SetTaskNumber(fNextTaskNumber);
  ++fNextTaskNumber;
}

CFComparisonResult CBaseTaskQueue::TaskComparatorFunction(const void* value1, const void* value2, void*) {
  auto* first = static_cast<CBaseTask*>(const_cast<void*>(value1));
  // A null first value ranks before everything.
  if (!first) return kCFCompareLessThan;
  // Compare's -1, 0 and 1 match CF's less-than, equal and greater-than results.
  return static_cast<CFComparisonResult>(first->Compare(static_cast<CBaseTask*>(const_cast<void*>(value2))));
}

void CBaseTaskQueue::PushInternal(CBaseTask* task) {
  // A task waiting in this queue keeps its key and its place: it runs once.
  if (IndexOfTask(fQueuedTasks.get(), task) >= 0) return;
  AssignTaskIDInternal(task);
  CFStringRef key = task->GetKey();
  if (CFDictionaryContainsKey(fQueuedTasksByKey.get(), key)) return;
  task->SetSubmitTime(CBaseThread::MonotonicSeconds());  // a wall clock set back changes no order
  CFDictionarySetValue(fQueuedTasksByKey.get(), key, task);
  CFMutableArrayRef queued = fQueuedTasks.get();
  const CFIndex count = CFArrayGetCount(queued);
  // Example: the queue is [p9, p5 queued at t1, p2] and a p5 arrives at t2. It ranks after the
  // earlier p5 and before p2, so the search gives index 2.
  CFIndex index = CFArrayBSearchValues(queued, CFRangeMake(0, count), task, &TaskComparatorFunction, nullptr);
  // After every queued task that ranks the same.
  while (index < count && TaskComparatorFunction(TaskAt(queued, index), task, nullptr) == kCFCompareEqualTo) ++index;
  CFArrayInsertValueAtIndex(queued, index, task);
  // Lets GetNextTaskCopy skip its GPU scan when no GPU task waits.
  if (task->GetGPU()) ++fQueuedGPUTasks;
}

int CBaseTaskQueue::StartExecutingIfNeeded() {
  // Called under fQueueLock; at most one scheduler run exists at a time.
  if (fSchedulerRunning) return kVelmNoErr;
  fSchedulerRunning = true;
  // Counted before the pool push, so IsIdle sees the run even before a pool thread starts it.
  fSchedulerRuns.fetch_add(1);
  return VelmThreadPoolPush(&CBaseTaskQueue::SchedulerEntryPoint, this);
}

void CBaseTaskQueue::SchedulerEntryPoint(void* context) {
  auto* queue = static_cast<CBaseTaskQueue*>(context);
  // The queue may be destroyed as soon as this run has signalled its end; the lock and
  // the condition it signals live until this frame ends.
  CoreRef<CBaseMutex> lock(queue->fQueueLock.get());
  CoreRef<CBaseCondition> done(queue->fSchedulerDone.get());
  queue->ScheduleTasks();
}

void CBaseTaskQueue::ScheduleTasks() {
  StMutexLocker locker(fQueueLock.get());
  // Each task comes out already in the running array, with a reference owned by this loop.
  for (CBaseTask* task = GetNextTaskCopy(); task; task = GetNextTaskCopy()) {
    // A task has left the queue, so one pusher waiting for room may go on.
    fRoomCondition->Signal();
    // ScheduleTask may wait for a slot or run the task inline, so pushes and removals must not be
    // blocked meanwhile.
    locker.Unlock();
    ScheduleTask(task);
    locker.Lock();
  }
  // Cleared under the lock. A push arriving before this point was picked up by the loop, and any
  // later push starts a new run.
  fSchedulerRunning = false;
  fSchedulerRuns.fetch_sub(1);
  // Wakes waiters in WaitForRunningTasksToComplete.
  fSchedulerDone->Signal();
}

CBaseTask* CBaseTaskQueue::GetNextTaskCopy() {
  CFMutableArrayRef queued = fQueuedTasks.get();
  const CFIndex count = CFArrayGetCount(queued);
  if (count == 0) return nullptr;
  CFIndex index = 0;
  // Normally the head of the queue, the best-ranked task, is taken.
  if (fQueuedGPUTasks > 0) {
    bool cpuFree = false;
    bool gpuFree = false;
    {
      StMutexLocker slots(fSlotLock.get());
      cpuFree = fFreeSlots > 0;
      gpuFree = fFreeGPUSlots != 0;
    }
    // No CPU slot is free but a GPU slot is, so the first GPU task skips ahead. For example, [cpu
    // p9, gpu p3] yields the p3. The slot counts are read under fSlotLock nested in fQueueLock and
    // may change before ScheduleTask looks again.
    if (!cpuFree && gpuFree)
      for (CFIndex i = 0; i < count; ++i)
        if (TaskAt(queued, i)->GetGPU()) {
          index = i;
          break;
        }
  }
  // The extra reference keeps the task alive while it leaves the dictionary and the queued array.
  CoreRef<CBaseTask> task(TaskAt(queued, index));
  CFDictionaryRemoveValue(fQueuedTasksByKey.get(), task->GetKey());
  CFArrayRemoveValueAtIndex(queued, index);
  CFArrayAppendValue(fRunningTasks.get(), task.get());
  if (task->GetGPU()) --fQueuedGPUTasks;
  // The caller takes over this reference; ScheduleTask adopts it.
  return task.release();
}

int CBaseTaskQueue::ScheduleTask(CBaseTask* task) {
  auto owned = CoreRef<CBaseTask>::Adopt(task);
  // With fewer than 2 slots in all, such as 1 CPU and 0 GPU, the task runs inline with no slot
  // accounting. With 1 CPU and 1 GPU, it goes to the pool.
  if (fMaximumConcurrent + fGPUSlotCount < 2) {
    PreprocessTask(task);
    task->Run();
    PostprocessTask(task);
    task->TaskComplete();
    StMutexLocker locker(fQueueLock.get());
    // The running array is only touched under fQueueLock.
    RemoveRunningTask(task);
    owned = nullptr;  // dropped under the lock
    return kVelmNoErr;
  }
  {
    StMutexLocker slots(fSlotLock.get());
    for (;;) {
      // A GPU task prefers a free GPU slot and otherwise takes a CPU slot; other tasks take only
      // CPU slots.
      const bool gpuFree = task->GetGPU() && fFreeGPUSlots != 0;
      if (gpuFree) {
        // The lowest free slot: mask 0b110 gives slot 1 and leaves 0b100. The mask is known to be
        // nonzero here, as __builtin_ctz requires.
        const int slot = __builtin_ctz(fFreeGPUSlots);
        fFreeGPUSlots &= ~(1u << slot);
        task->SetSlot(slot);
        break;
      }
      if (fFreeSlots > 0) {
        --fFreeSlots;
        task->SetSlot(-1);
        break;
      }
      // Releases fSlotLock until DoTask returns a slot and signals.
      fSlotCondition->Wait(fSlotLock.get(), kVelmWaitForever);
    }
  }
  // TaskEntryPoint takes ownership of the TaskRun and of the task's reference. ScheduleTasks does
  // not check the result.
  return VelmThreadPoolPush(&CBaseTaskQueue::TaskEntryPoint, new TaskRun{this, std::move(owned)});
}

void CBaseTaskQueue::TaskEntryPoint(void* context) {
  // Frees the TaskRun once its fields are moved out.
  std::unique_ptr<TaskRun> run(static_cast<TaskRun*>(context));
  CBaseTaskQueue* queue = run->queue;
  CoreRef<CBaseTask> task = std::move(run->task);
  run.reset();
  // See SchedulerEntryPoint.
  CoreRef<CBaseMutex> lock(queue->fQueueLock.get());
  CoreRef<CBaseCondition> done(queue->fSchedulerDone.get());
  queue->DoTask(std::move(task));
}

void CBaseTaskQueue::DoTask(CoreRef<CBaseTask> owned) {
  CBaseTask* task = owned.get();
  // Read before Run, which a subclass's work could follow with changes to the task.
  const SInt32 slot = task->GetSlot();
  task->Run();
  // No PreprocessTask on this path.
  PostprocessTask(task);
  task->TaskComplete();
  {
    StMutexLocker slots(fSlotLock.get());
    if (slot < 0)
      ++fFreeSlots;
    else
      fFreeGPUSlots |= 1u << slot;
    // Wakes ScheduleTask if it is waiting for a slot.
    fSlotCondition->Signal();
  }
  // fSlotLock is released before fQueueLock is taken, which keeps the order used by
  // GetNextTaskCopy: queue lock, then slot lock.
  StMutexLocker locker(fQueueLock.get());
  RemoveRunningTask(task);
  owned = nullptr;  // dropped under the lock
}

void CBaseTaskQueue::RemoveRunningTask(CBaseTask* task) {
  const CFIndex index = IndexOfTask(fRunningTasks.get(), task);
  if (index >= 0) CFArrayRemoveValueAtIndex(fRunningTasks.get(), index);
  // Waiters recheck IsIdle now that the running array has shrunk.
  fSchedulerDone->Signal();
}

void CBaseTaskQueue::Stop() {
  {
    StMutexLocker locker(fQueueLock.get());
    // A second Stop returns without waiting.
    if (!fAccepting) return;
    fAccepting = false;
    // Pushers waiting for room give up.
    fRoomCondition->Signal();
    // Queued tasks are not removed; they still run, but each finds its stop flag already set.
    SignalAllTasksStop();
  }
  // Called after the block releases fQueueLock, because it takes that lock itself.
  WaitForRunningTasksToComplete();
}

void CBaseTaskQueue::SignalAllTasksStop() {
  // Called with fQueueLock held.
  for (CFArrayRef tasks : {static_cast<CFArrayRef>(fQueuedTasks.get()), static_cast<CFArrayRef>(fRunningTasks.get())})
    for (CFIndex i = 0, count = CFArrayGetCount(tasks); i < count; ++i) TaskAt(tasks, i)->SetStop(true);
}

bool CBaseTaskQueue::IsIdle() const {
  // The scheduler count covers a run that still uses the queue after both arrays are empty.
  return CFArrayGetCount(fQueuedTasks.get()) == 0 && CFArrayGetCount(fRunningTasks.get()) == 0 &&
         fSchedulerRuns.load() == 0;
}

void CBaseTaskQueue::WaitForRunningTasksToComplete() {
  if (!fQueueLock) return;
  StMutexLocker locker(fQueueLock.get());
  while (!IsIdle()) fSchedulerDone->Wait(fQueueLock.get(), kIdleCheckMs);
}

int CBaseTaskQueue::TaskCount() {
  StMutexLocker locker(fQueueLock.get());
  return static_cast<int>(CFArrayGetCount(fQueuedTasks.get()) + CFArrayGetCount(fRunningTasks.get()));
}

void CBaseTaskQueue::RemoveQueuedTask(CFStringRef key) {
  if (!key) return;
  StMutexLocker locker(fQueueLock.get());
  // The lookup matches an equal string; the identity check on the next line narrows it to the
  // task's own key object.
  auto* task = static_cast<CBaseTask*>(const_cast<void*>(CFDictionaryGetValue(fQueuedTasksByKey.get(), key)));
  // The very key object the task holds, not merely an equal string.
  if (!task || task->GetKey() != key) return;
  // Keeps the task alive while it leaves both containers.
  CoreRef<CBaseTask> held(task);
  if (task->GetGPU()) --fQueuedGPUTasks;
  CFDictionaryRemoveValue(fQueuedTasksByKey.get(), key);
  const CFIndex index = IndexOfTask(fQueuedTasks.get(), task);
  if (index >= 0) CFArrayRemoveValueAtIndex(fQueuedTasks.get(), index);
  fRoomCondition->Signal();
  // The queue may now be idle.
  fSchedulerDone->Signal();
}

void CBaseTaskQueue::RemoveQueuedTasksOnly() {
  StMutexLocker locker(fQueueLock.get());
  for (CFIndex i = 0, count = CFArrayGetCount(fQueuedTasks.get()); i < count; ++i)
    if (TaskAt(fQueuedTasks.get(), i)->GetGPU()) --fQueuedGPUTasks;
  CFDictionaryRemoveAllValues(fQueuedTasksByKey.get());
  CFArrayRemoveAllValues(fQueuedTasks.get());
  fRoomCondition->Signal();
  fSchedulerDone->Signal();
}

void CBaseTaskQueue::RemoveQueuedTasks() {
  RemoveQueuedTasksOnly();
  // Running tasks are not told to stop; this waits for them to finish on their own.
  WaitForRunningTasksToComplete();
}

namespace {

CFArrayRef CopyTasks(__VelmMutex* lock, CFArrayRef tasks) {
  StMutexLocker locker(lock);
  // The returned array follows CF's create rule, and the caller releases it.
  CFMutableArrayRef copy = MakeTaskArray();
  for (CFIndex i = 0, count = CFArrayGetCount(tasks); i < count; ++i)
    CFArrayAppendValue(copy, CFArrayGetValueAtIndex(tasks, i));
  return copy;
}

}  // namespace

CFArrayRef CBaseTaskQueue::GetQueuedTasksCopy() { return CopyTasks(fQueueLock.get(), fQueuedTasks.get()); }

CFArrayRef CBaseTaskQueue::GetRunningTasksCopy() { return CopyTasks(fQueueLock.get(), fRunningTasks.get()); }

void CBaseTaskQueue::DumpQueuedTasks() {
  StMutexLocker locker(fQueueLock.get());
  fputs("DumpQueuedTasks - Start\n", stderr);
  for (CFIndex i = 0, count = CFArrayGetCount(fQueuedTasks.get()); i < count; ++i) {
    CBaseTask* task = TaskAt(fQueuedTasks.get(), i);
    const int priority = static_cast<int>(task->GetPriority());
    CFRef<CFStringRef> line = CFRef<CFStringRef>::Adopt(
        task->GetDisplayName()
            ? CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("Id: %@, Priority: %d Name:%@"),
                                       task->GetKey(), priority, task->GetDisplayName())
            : CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("Id: %@, Priority: %d"), task->GetKey(),
                                       priority));
    // A string that fails to convert produces no line; the converted copy is released with free.
    if (char* text = VelmUtilsGetUTF8StringCopy(line.get())) {
      fprintf(stderr, "%s\n", text);
      free(text);
    }
  }
  fputs("DumpQueuedTasks - End\n", stderr);
}
