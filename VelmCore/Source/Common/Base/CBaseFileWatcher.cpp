#include "CBaseFileWatcher.h"

#include <errno.h>
#include <limits.h>

#include <vector>

#include "LinuxFileEvents.h"
#include "StMutexLocker.h"
#include "VelmCore/VelmErrorStatus.h"
#include "VelmCore/VelmLog.h"
#include "VelmCore/VelmThreadPool.h"

namespace {

CBaseFileWatcherItem* ItemAt(CFArrayRef items, CFIndex index) {
  return static_cast<CBaseFileWatcherItem*>(const_cast<void*>(CFArrayGetValueAtIndex(items, index)));
}

void LogFailure(int err, CFURLRef url) {
  if (url)
    VelmLogWithParams(1, nullptr, err, CFSTR("CBaseFileWatcher::CreateFileWatcherItem %@"), url);
  else
    VelmLogWithParams(1, nullptr, err, CFSTR("CBaseFileWatcher::CreateFileWatcherItem kevent"));
}

}  // namespace

CBaseFileWatcher::CBaseFileWatcher()
    : fItems(CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks))) {}

CBaseFileWatcher::~CBaseFileWatcher() {
  Stop();
  if (fWake >= 0) LinuxFileEvents::Close(fWake);
}

int CBaseFileWatcher::Initialize(FileWatcherCallback callback, void* user) {
  if (fMutex) return EBUSY;
  fCallback = callback;
  fUser = user;
  fMutex = CoreRef<CBaseMutex>::Adopt(new CBaseMutex());
  fJobDone = CoreRef<CBaseCondition>::Adopt(new CBaseCondition());
  fQueue = LinuxFileEvents::CreateQueue();
  if (fQueue < 0) return errno;
  fWake = LinuxFileEvents::CreateWake();
  if (fWake < 0) {
    const int err = errno;
    LinuxFileEvents::Close(fQueue);
    fQueue = -1;
    return err;
  }
  return 0;
}

int CBaseFileWatcher::CreateFileWatcherItem(CFURLRef url, FileWatcherFlags flags, CBaseFileWatcherItem** outItem) {
  if (outItem) *outItem = nullptr;
  if (!url || !outItem) return EINVAL;
  if (fQueue < 0) {
    LogFailure(EBADF, nullptr);
    return EBADF;
  }
  char path[PATH_MAX];
  if (!CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path)) {
    LogFailure(ENAMETOOLONG, url);
    return ENAMETOOLONG;
  }
  const int watch = LinuxFileEvents::AddWatch(fQueue, path);
  if (watch < 0) {
    const int err = errno;
    LogFailure(err, url);
    return err;
  }
  auto* item = new CBaseFileWatcherItem();
  item->SetPath(url);
  item->SetQueue(fQueue);
  item->SetFD(watch);
  item->SetFlags(flags);
  *outItem = item;
  return 0;
}

int CBaseFileWatcher::AddPath(CFURLRef url, FileWatcherFlags flags) {
  StMutexLocker locker(fMutex.get());
  CBaseFileWatcherItem* created = nullptr;
  VELM_TRY(CreateFileWatcherItem(url, flags, &created));
  CoreRef<CBaseFileWatcherItem> item = CoreRef<CBaseFileWatcherItem>::Adopt(created);
  CFArrayAppendValue(fItems.get(), item.get());
  if (fRunning) return 0;
  // Set before the push, so that the job cannot find the flag still clear.
  fRunning = true;
  fJobActive = true;
  if (const int err = VelmThreadPoolPush(&CBaseFileWatcher::ThreadEntryPoint, this)) {
    fRunning = false;
    fJobActive = false;
    return VELM_TRAIL(err);
  }
  return 0;
}

int CBaseFileWatcher::RemovePath(CFURLRef url) {
  if (!url) return 0;
  StMutexLocker locker(fMutex.get());
  const CFIndex count = CFArrayGetCount(fItems.get());
  for (CFIndex i = 0; i < count; ++i) {
    CBaseFileWatcherItem* item = ItemAt(fItems.get(), i);
    if (!CFEqual(item->GetPath(), url)) continue;
    // The queue has one watch per file: keep it while another item uses it.
    bool shared = false;
    for (CFIndex j = 0; j < count && !shared; ++j)
      shared = j != i && item->IsValid() && ItemAt(fItems.get(), j)->GetFD() == item->GetFD();
    if (shared)
      item->Detach();
    else
      item->Close();
    CFArrayRemoveValueAtIndex(fItems.get(), i);
    break;
  }
  return 0;
}

void CBaseFileWatcher::ThreadEntryPoint(void* context) {
  auto* watcher = static_cast<CBaseFileWatcher*>(context);
  // The watcher may be destroyed as soon as the job has signalled its end.
  CoreRef<CBaseMutex> mutex(watcher->fMutex.get());
  CoreRef<CBaseCondition> done(watcher->fJobDone.get());
  watcher->Watch();
}

int CBaseFileWatcher::Watch() {
  struct Call {
    CFRef<CFURLRef> path;
    FileWatcherFlags changes;
  };
  std::vector<LinuxFileEvents::Event> events;
  std::vector<Call> calls;
  while (fRunning) {
    events.clear();
    calls.clear();
    const int err = LinuxFileEvents::Wait(fQueue, fWake, kWaitMs, &events);
    if (err == EINTR) continue;
    if (err != 0) {
      // The queue itself failed: nothing more can arrive.
      VELM_TRAIL(err);
      break;
    }
    {
      StMutexLocker locker(fMutex.get());
      for (const LinuxFileEvents::Event& event : events) {
        for (CFIndex i = 0, count = CFArrayGetCount(fItems.get()); i < count; ++i) {
          CBaseFileWatcherItem* item = ItemAt(fItems.get(), i);
          if (!item->IsValid() || item->GetFD() != event.watch) continue;
          if (item->GetFlags() & kFileWatcherReportChanges) {
            if (event.notes & LinuxFileEvents::kNoteDelete)
              calls.push_back(Call{CFRef<CFURLRef>(item->GetPath()), kFileWatcherDeleted});
            if (event.notes & LinuxFileEvents::kNoteWrite)
              calls.push_back(Call{CFRef<CFURLRef>(item->GetPath()), kFileWatcherWritten});
          }
          if (event.notes & LinuxFileEvents::kNoteGone) item->Detach();
        }
      }
    }
    // Without the mutex, so that the callback may add and remove paths.
    if (fCallback)
      for (const Call& call : calls) fCallback(call.path.get(), call.changes, fUser);
  }
  StMutexLocker locker(fMutex.get());
  fRunning = false;
  const int status = CloseQueue();
  fJobActive = false;
  fJobDone->Signal();
  return status;
}

void CBaseFileWatcher::Stop() {
  StMutexLocker locker(fMutex.get());
  if (fRunning) {
    fRunning = false;
    LinuxFileEvents::Wake(fWake);
  }
  while (fJobActive) fJobDone->Wait(fMutex.get(), kVelmWaitForever);
  if (fQueue >= 0) CloseQueue();
}

int CBaseFileWatcher::CloseQueue() {
  for (CFIndex i = 0, count = CFArrayGetCount(fItems.get()); i < count; ++i) ItemAt(fItems.get(), i)->Detach();
  if (fQueue < 0) return 0;
  const int status = LinuxFileEvents::Close(fQueue);
  // Linux releases the descriptor even when close reports an error.
  fQueue = -1;
  return status;
}
