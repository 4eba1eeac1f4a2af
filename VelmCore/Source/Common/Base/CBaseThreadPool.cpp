#include "CBaseThreadPool.h"

#include <cerrno>
#include <mutex>
#include <new>

#include "StMutexLocker.h"
#include "TestProbe.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"

namespace {

// Waits of the dispatcher before it tries again to make a worker the system refused.
constexpr unsigned kRetryMs = 100;

CFMutableArrayRef MakeArray() { return CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks); }

CFIndex IndexOf(CFArrayRef array, const void* value) {
  return CFArrayGetFirstIndexOfValue(array, CFRangeMake(0, CFArrayGetCount(array)), value);
}

void RemoveValue(CFMutableArrayRef array, const void* value) {
  const CFIndex index = IndexOf(array, value);
  if (index >= 0) CFArrayRemoveValueAtIndex(array, index);
}

}  // namespace

CBaseThreadPool::CBaseThreadPool()
    : fAllThreads(CFRef<CFMutableArrayRef>::Adopt(MakeArray())),
      fIdleThreads(CFRef<CFMutableArrayRef>::Adopt(MakeArray())),
      fBusyThreads(CFRef<CFMutableArrayRef>::Adopt(MakeArray())),
      fThreadsLock(CoreRef<CBaseMutex>::Adopt(new CBaseMutex())),
      fPending(CFRef<CFMutableArrayRef>::Adopt(MakeArray())),
      fPendingLock(CoreRef<CBaseMutex>::Adopt(new CBaseMutex())),
      fDispatcherThread(CoreRef<CBaseThread>::Adopt(new CBaseThread())),
      fMonitorThread(CoreRef<CBaseThread>::Adopt(new CBaseThread())),
      fPendingCondition(CoreRef<CBaseCondition>::Adopt(new CBaseCondition())) {}

CBaseThreadPool::~CBaseThreadPool() = default;

CBaseThreadPool* CBaseThreadPool::GetSharedInstance() {
  // Reachable from static storage for the life of the process.
  static CBaseThreadPool* sShared = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    sShared = new CBaseThreadPool();
    sShared->StartThreads();
  });
  return sShared;
}

void CBaseThreadPool::StartThreads() {
  // A failure is logged by Start with what the system said.
  fDispatcherThread->Start(&CBaseThreadPool::ThreadPoolProc, this);
  fMonitorThread->Start(&CBaseThreadPool::MonitorIdleThreadsProc, this);
}

int CBaseThreadPool::Push(VelmThreadPoolProc procedure, void* context) {
  CoreRef<CBaseThreadPoolTask> item = CoreRef<CBaseThreadPoolTask>::Adopt(new CBaseThreadPoolTask());
  item->SetProc(procedure, context);
  StMutexLocker locker(fPendingLock.get());
  CFArrayAppendValue(fPending.get(), item.get());
  fPendingCondition->Signal();
  return kVelmNoErr;
}

void* CBaseThreadPool::ThreadPoolProc(__VelmThread*, void* context) {
  static_cast<CBaseThreadPool*>(context)->Run();
  return nullptr;
}

void* CBaseThreadPool::MonitorIdleThreadsProc(__VelmThread*, void* context) {
  static_cast<CBaseThreadPool*>(context)->MonitorIdleThreads();
  return nullptr;
}

void CBaseThreadPool::Run() {
  for (;;) {
    CoreRef<CBaseThreadPoolTask> item;
    {
      StMutexLocker locker(fPendingLock.get());
      while (CFArrayGetCount(fPending.get()) == 0) fPendingCondition->Wait(fPendingLock.get(), kVelmWaitForever);
      item = CoreRef<CBaseThreadPoolTask>(
          static_cast<CBaseThreadPoolTask*>(const_cast<void*>(CFArrayGetValueAtIndex(fPending.get(), 0))));
    }
    // Only this loop removes items, so the first one stays first while it is handed out
    // without the pending lock.
    const bool handed = RunTask(item.get()) == kVelmNoErr;
    StMutexLocker locker(fPendingLock.get());
    if (handed) {
      CFArrayRemoveValueAtIndex(fPending.get(), 0);
    } else {
      // An item no worker could take stays first in line and is tried again shortly.
      fPendingCondition->Wait(fPendingLock.get(), kRetryMs);
    }
  }
}

int CBaseThreadPool::RunTask(CBaseThreadPoolTask* item) {
  CoreRef<CBaseThread> worker;
  {
    StMutexLocker locker(fThreadsLock.get());
    if (CFArrayGetCount(fIdleThreads.get()) > 0) {
      worker = CoreRef<CBaseThread>(
          static_cast<CBaseThread*>(const_cast<void*>(CFArrayGetValueAtIndex(fIdleThreads.get(), 0))));
      CFArrayRemoveValueAtIndex(fIdleThreads.get(), 0);
      CFArrayAppendValue(fBusyThreads.get(), worker.get());
      worker->SetTask(item);
      worker->Signal();
      // The item that waited for a new thread has a worker: nothing waits for one now.
      fFailingToMakeThreads.store(false);
      return kVelmNoErr;
    }
    // Listed as busy before its thread exists: it reports itself idle only once it ran item.
    worker = CoreRef<CBaseThread>::Adopt(new CBaseThread());
    worker->SetThreadPool(this);
    worker->SetTask(item);
    CFArrayAppendValue(fAllThreads.get(), worker.get());
    CFArrayAppendValue(fBusyThreads.get(), worker.get());
  }
  // The thread is made without the pool's locks, so that Push and the workers never wait on it.
  if (const int err = StartWorker(worker.get())) {
    {
      StMutexLocker locker(fThreadsLock.get());
      RemoveValue(fAllThreads.get(), worker.get());
      RemoveValue(fBusyThreads.get(), worker.get());
      worker->SetTask(nullptr);
    }
    // Said once for each run of failures, not on every retry.
    if (!fFailingToMakeThreads.exchange(true))
      VelmLogWithParams(kVelmLogLevelError, nullptr, VELM_TRAIL(kVelmErrOutOfMemory),
                        CFSTR("CBaseThreadPool could not make a worker thread: %s; retrying every %ld ms"),
                        CBaseThread::SystemErrorText(err), static_cast<long>(kRetryMs));
    return kVelmErrOutOfMemory;
  }
  if (fFailingToMakeThreads.exchange(false))
    VelmLogWithParams(kVelmLogLevelError, nullptr, 0, CFSTR("CBaseThreadPool made a worker thread again"));
  return kVelmNoErr;
}

int CBaseThreadPool::StartWorker(CBaseThread* worker) {
  try {
    TestProbe::At(TestProbe::Step::kWorkerStart, nullptr);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  return worker->TryStart(nullptr, nullptr);
}

bool CBaseThreadPool::IsFailingToMakeThreads() const { return fFailingToMakeThreads.load(); }

void CBaseThreadPool::IdleThread(CBaseThread* worker) {
  StMutexLocker locker(fThreadsLock.get());
  CoreRef<CBaseThread> held(worker);
  RemoveValue(fBusyThreads.get(), worker);
  CFArrayAppendValue(fIdleThreads.get(), worker);
  worker->SetTask(nullptr);
}

void CBaseThreadPool::MonitorIdleThreads() {
  for (;;) {
    VelmThreadSleep(kMonitorIntervalMs);
    RemoveUnusedThreads();
  }
}

void CBaseThreadPool::RemoveUnusedThreads() { RemoveUnusedThreads(CBaseThread::MonotonicSeconds()); }

void CBaseThreadPool::RemoveUnusedThreads(double now) {
  StMutexLocker locker(fThreadsLock.get());
  CFIndex index = 0;
  while (index < CFArrayGetCount(fIdleThreads.get())) {
    auto* worker = static_cast<CBaseThread*>(const_cast<void*>(CFArrayGetValueAtIndex(fIdleThreads.get(), index)));
    if (now - worker->GetTimeWorkCompleted() <= kIdleSeconds) {
      ++index;
      continue;
    }
    // The worker's running thread keeps it alive until its loop has ended.
    worker->Retire();
    RemoveValue(fAllThreads.get(), worker);
    CFArrayRemoveValueAtIndex(fIdleThreads.get(), index);
  }
}

CFIndex CBaseThreadPool::GetThreadCount() {
  StMutexLocker locker(fThreadsLock.get());
  return CFArrayGetCount(fAllThreads.get());
}

CFIndex CBaseThreadPool::GetIdleThreadCount() {
  StMutexLocker locker(fThreadsLock.get());
  return CFArrayGetCount(fIdleThreads.get());
}

CFIndex CBaseThreadPool::GetBusyThreadCount() {
  StMutexLocker locker(fThreadsLock.get());
  return CFArrayGetCount(fBusyThreads.get());
}
