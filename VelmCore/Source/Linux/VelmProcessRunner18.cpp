/*
 * Runs queued work on the main thread and reports the end of watched processes. Perform queues a
 * record, wakes the main thread through the registered hook and, if asked, waits until run, called
 * on the main thread, has finished it. AddWatch registers process handles with an epoll set served
 * by one detached thread. That thread reaps adopted children, closes each handle and fires its
 * record outside the lock.
 */
#include "VelmProcessRunner18.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "LinuxProcesses.h"
#include "LinuxThread.h"
#include "VelmCore/VelmThread.h"

#ifndef P_PIDFD
#define P_PIDFD 3
#endif

VelmProcessRunner18& VelmProcessRunner18::sharedInstance() {
  // The runner is allocated once and never deleted, so it stays valid for the detached watch
  // thread.
  static VelmProcessRunner18* runner = new VelmProcessRunner18();
  return *runner;
}

VelmProcessRunner18::VelmProcessRunner18() = default;

bool VelmProcessRunner18::OnMainThread() {
  const uint32_t main = VelmProcessGetMainThreadID();
  // A registered main thread id takes precedence; without one, the initial thread counts as main.
  return main != 0 ? main == VelmThreadGetCurrentThreadID() : LinuxThread::IsMainThread();
}

void VelmProcessRunner18::SetWakeHook(VelmMainThreadWakeHook hook, void* refcon) {
  std::lock_guard<std::mutex> lock(fQueueMutex);
  fHook = hook;
  fHookRefcon = refcon;
}

void VelmProcessRunner18::Wake() {
  VelmMainThreadWakeHook hook;
  void* refcon;
  {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    hook = fHook;
    refcon = fHookRefcon;
  }
  // The hook is copied under the lock and called outside it.
  if (hook) hook(refcon);
}

void VelmProcessRunner18::Perform(CBaseMainThreadProcess* record, bool wait) {
  // Waiting on the main thread itself would never end, so such a call runs the record at once.
  if (wait && OnMainThread()) {
    record->Run();
    return;
  }
  bool done = false;
  {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    fQueue.push_back({CoreRef<CBaseMainThreadProcess>(record), wait ? &done : nullptr});
  }
  Wake();
  if (!wait) return;
  std::unique_lock<std::mutex> lock(fQueueMutex);
  fDone.wait(lock, [&] { return done; });
}

void VelmProcessRunner18::run() {
  size_t count;
  {
    std::lock_guard<std::mutex> lock(fQueueMutex);
    count = fQueue.size();
  }
  // Only the records present on entry are run; records queued meanwhile wait for the next wake.
  for (size_t i = 0; i < count; ++i) {
    Waiting next;
    {
      std::lock_guard<std::mutex> lock(fQueueMutex);
      if (fQueue.empty()) break;
      next = std::move(fQueue.front());
      fQueue.pop_front();
    }
    next.record->Run();
    next.record = nullptr;  // releases the parameters before the waiter goes on
    if (next.done) {
      std::lock_guard<std::mutex> lock(fQueueMutex);
      *next.done = true;
      // done lives on the waiter's stack, so it is set under the same lock the waiter's predicate
      // reads it with.
      fDone.notify_all();
    }
  }
}

bool VelmProcessRunner18::watchProcessPID(pid_t pid, VelmTerminationProc procedure, void* context) {
  auto record = CoreRef<CBaseTerminateProcess>::Adopt(new CBaseTerminateProcess(pid, procedure, context));
  return AddWatch(pid, record.get(), false);
}

void VelmProcessRunner18::AdoptChild(pid_t pid) { AddWatch(pid, nullptr, true); }

bool VelmProcessRunner18::AddWatch(pid_t pid, CBaseTerminateProcess* record, bool child) {
  std::lock_guard<std::mutex> lock(fWatchMutex);
  auto found = fWatches.find(pid);
  // A pid that is already watched is merged: the child flag can only be set, and a record is added
  // only where there is none.
  if (found != fWatches.end()) {
    if (child) found->second.child = true;
    if (record && !found->second.record) found->second.record = CoreRef<CBaseTerminateProcess>(record);
    return true;
  }
  if (!fWatcherStarted) {
    fEpoll = ::epoll_create1(EPOLL_CLOEXEC);
    fEvent = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // On failure the watcher is not marked started, so the next call tries again.
    if (fEpoll < 0 || fEvent < 0) return false;
    struct epoll_event event {};
    event.events = EPOLLIN;
    event.data.fd = fEvent;
    ::epoll_ctl(fEpoll, EPOLL_CTL_ADD, fEvent, &event);
    std::thread([this] { WatchLoop(); }).detach();
    fWatcherStarted = true;
  }
  const int fd = LinuxProcesses::OpenProcessHandle(pid);
  if (fd < 0) return false;
  struct epoll_event event {};
  event.events = EPOLLIN;
  event.data.fd = fd;
  if (::epoll_ctl(fEpoll, EPOLL_CTL_ADD, fd, &event) != 0) {
    ::close(fd);
    return false;
  }
  Watch watch;
  watch.fd = fd;
  watch.child = child;
  if (record) watch.record = CoreRef<CBaseTerminateProcess>(record);
  fWatches.emplace(pid, std::move(watch));
  return true;
}

void VelmProcessRunner18::WatchLoop() {
  struct epoll_event events[16];
  for (;;) {
    int count = ::epoll_wait(fEpoll, events, 16, -1);
    if (count < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::vector<Watch> ended;
    {
      std::lock_guard<std::mutex> lock(fWatchMutex);
      for (int i = 0; i < count; ++i) {
        const int fd = events[i].data.fd;
        // Events on the eventfd are ignored. Each other event ends its watch, which is removed
        // from the epoll set and from the table under the lock.
        if (fd == fEvent) continue;
        for (auto it = fWatches.begin(); it != fWatches.end(); ++it) {
          if (it->second.fd != fd) continue;
          ::epoll_ctl(fEpoll, EPOLL_CTL_DEL, fd, nullptr);
          ended.push_back(std::move(it->second));
          fWatches.erase(it);
          break;
        }
      }
    }
    for (Watch& watch : ended) {
      if (watch.child) {
        // Adopted children are reaped through their pidfd so they leave no zombie; for other
        // processes the handle is only closed.
        siginfo_t info;
        ::waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(watch.fd), &info, WEXITED);
      }
      ::close(watch.fd);
      // Fire runs without the watch lock held, after the handle has been closed.
      if (watch.record) watch.record->Fire();
    }
  }
}
