#pragma once
// The process's one main-thread runner and process-end watcher.
//
// Procedures for the main thread wait in an ordered queue; Run (on the main thread) runs
// those waiting at its entry. Ends of processes are watched through pidfds on one watcher
// thread, which also reaps the children this process launched.
#include <sys/types.h>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "VelmCore/CBaseCore.h"
#include "Base/CBaseMainThreadProcess.h"
#include "Base/CBaseTerminateProcess.h"
#include "VelmCore/VelmProcess.h"

class VelmProcessRunner18 {
 public:
  // Created on first use, lives until the process ends.
  static VelmProcessRunner18& sharedInstance();

  // Queues the record (the runner takes one reference) and wakes the main thread. With
  // wait, returns after the record has run; on the main thread it runs at once.
  void Perform(CBaseMainThreadProcess* record, bool wait);
  // Runs the records waiting at entry, first to last.
  void run();
  void SetWakeHook(VelmMainThreadWakeHook hook, void* refcon);

  // Calls the record's procedure once the process has ended; a second watch of the same
  // pid is dropped. False when no such process runs.
  bool watchProcessPID(pid_t pid, VelmTerminationProc procedure, void* context);
  // A child of this process that the watcher reaps when it ends.
  void AdoptChild(pid_t pid);

  // True on the recorded main thread (the initial thread while none is recorded).
  static bool OnMainThread();

 private:
  VelmProcessRunner18();
  struct Waiting {
    CoreRef<CBaseMainThreadProcess> record;
    bool* done;  // set under the mutex once run, when a caller waits
  };
  struct Watch {
    int fd = -1;
    CoreRef<CBaseTerminateProcess> record;  // may be empty for a child nobody watches
    bool child = false;
  };

  bool AddWatch(pid_t pid, CBaseTerminateProcess* record, bool child);
  void WatchLoop();
  void Wake();

  std::mutex fQueueMutex;
  std::condition_variable fDone;
  std::deque<Waiting> fQueue;
  VelmMainThreadWakeHook fHook = nullptr;
  void* fHookRefcon = nullptr;

  std::mutex fWatchMutex;
  std::map<pid_t, Watch> fWatches;
  int fEpoll = -1;
  int fEvent = -1;
  bool fWatcherStarted = false;
};
