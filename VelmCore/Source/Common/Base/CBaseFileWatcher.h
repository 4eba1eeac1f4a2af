#pragma once
// Watches files and folders and calls a client callback when one is written to (for a
// folder: an entry is added, removed or renamed) or deleted. The first path added starts
// one watching job on the shared thread pool; the callback runs on that job's thread.
//
// Stop (or the destructor) ends the job and waits for it; call neither from the callback.
#include <CoreFoundation/CoreFoundation.h>
#include <CoreFoundation/CFRef.h>

#include <atomic>

#include "CBaseCondition.h"
#include "CBaseFileWatcherItem.h"
#include "CBaseMutex.h"
#include "VelmCore/VelmCoreExport.h"

typedef void (*FileWatcherCallback)(CFURLRef path, FileWatcherFlags changes, void* user);

class VELM_EXPORT CBaseFileWatcher {
 public:
  // Longest wait for events before the job looks at its running flag again.
  static constexpr int kWaitMs = 5000;

  CBaseFileWatcher();
  CBaseFileWatcher(const CBaseFileWatcher&) = delete;
  CBaseFileWatcher& operator=(const CBaseFileWatcher&) = delete;
  virtual ~CBaseFileWatcher();

  // Stores the callback and creates the event queue: 0, or errno.
  int Initialize(FileWatcherCallback callback, void* user);
  // Watches url: 0, or errno (logged) when it cannot be watched.
  int AddPath(CFURLRef url, FileWatcherFlags flags);
  // Stops watching the first item whose path equals url; 0.
  int RemovePath(CFURLRef url);
  // Registers url in the queue and hands out the new item (one reference): 0, or errno.
  int CreateFileWatcherItem(CFURLRef url, FileWatcherFlags flags, CBaseFileWatcherItem** outItem);

  // Ends the watching job and waits until it has returned; the watcher then reports
  // nothing more and adding paths fails.
  void Stop();

  // The waiting loop; the status of closing the queue.
  int Watch();
  static void ThreadEntryPoint(void* watcher);

  bool IsRunning() const { return fRunning.load(); }

 private:
  // Under fMutex: forgets every watch and closes the queue; 0 or errno.
  int CloseQueue();

  CFRef<CFMutableArrayRef> fItems;
  FileWatcherCallback fCallback = nullptr;
  void* fUser = nullptr;
  CoreRef<CBaseMutex> fMutex;
  std::atomic<bool> fRunning{false};
  int fQueue = -1;
  // Ends the job's wait early.
  int fWake = -1;
  // True from the push of the job until Watch has returned; guarded by fMutex.
  bool fJobActive = false;
  CoreRef<CBaseCondition> fJobDone;
};
