#include "CBaseMsgBroadcaster.h"

#include <new>

#include "CBaseMsg.h"
#include "CBaseMsgListener.h"
#include "CBaseMsgTask.h"
#include "Base/StMutexLocker.h"
#include "Base/TestProbe.h"
#include "VelmErrorStatus.h"

CBaseMsgBroadcaster::CBaseMsgBroadcaster()
    : fLock(CoreRef<CBaseMutex>::Adopt(new CBaseMutex())),
      fListeners(CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks))) {}

CBaseMsgBroadcaster::~CBaseMsgBroadcaster() {
  if (fQueue) fQueue->Stop();
}

int CBaseMsgBroadcaster::Initialize() {
  CoreRef<CBaseTaskQueue> queue;
  {
    StMutexLocker locker(fLock.get());
    if (!fQueue) {
      fQueue = CoreRef<CBaseTaskQueue>::Adopt(new CBaseTaskQueue());
      return fQueue->Initialize(CFSTR("MsgBroadcaster"), 0, 1);
    }
    queue = fQueue;
  }
  return queue->Start();
}

void CBaseMsgBroadcaster::AddListener(CBaseMsgListener* listener) {
  if (listener == nullptr) return;
  StMutexLocker locker(fLock.get());
  CFArrayAppendValue(fListeners, static_cast<CBaseCore*>(listener));
}

void CBaseMsgBroadcaster::RemoveListener(CBaseMsgListener* listener) {
  if (listener == nullptr) return;
  StMutexLocker locker(fLock.get());
  const CFIndex index = CFArrayGetFirstIndexOfValue(fListeners, CFRangeMake(0, CFArrayGetCount(fListeners)),
                                                    static_cast<CBaseCore*>(listener));
  if (index >= 0) CFArrayRemoveValueAtIndex(fListeners, index);
}

CFIndex CBaseMsgBroadcaster::ListenerCount() {
  StMutexLocker locker(fLock.get());
  return CFArrayGetCount(fListeners);
}

int CBaseMsgBroadcaster::SendMessage(CBaseMsg* message) {
  if (message == nullptr) return VELM_TRAIL(kVelmErrBadParameter);
  try {
    CoreRef<CBaseMsgTask> task = CoreRef<CBaseMsgTask>::Adopt(new CBaseMsgTask(message));
    CoreRef<CBaseTaskQueue> queue;
    {
      StMutexLocker locker(fLock.get());
      if (!fQueue) return VELM_TRAIL(kVelmErrCannotOperate);
      queue = fQueue;
      const CFIndex count = CFArrayGetCount(fListeners);
      for (CFIndex i = 0; i < count; ++i) {
        auto* core = static_cast<CBaseCore*>(const_cast<void*>(CFArrayGetValueAtIndex(fListeners, i)));
        task->AddListener(static_cast<CBaseMsgListener*>(core));
      }
    }
    TestProbe::At(TestProbe::Step::kBroadcast, nullptr);
    queue->Push(task.get());
  } catch (const std::bad_alloc&) {
    // The message is dropped; the trail says so when there is memory to say it with.
    try {
      return VELM_TRAIL(kVelmErrOutOfMemory);
    } catch (const std::bad_alloc&) {
      return kVelmErrOutOfMemory;
    }
  }
  return kVelmNoErr;
}

int CBaseMsgBroadcaster::Shutdown() {
  CoreRef<CBaseTaskQueue> queue;
  {
    StMutexLocker locker(fLock.get());
    queue = fQueue;
  }
  if (queue) queue->Stop();
  return kVelmNoErr;
}
