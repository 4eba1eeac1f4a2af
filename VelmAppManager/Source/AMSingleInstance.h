#pragma once
// One application manager per user session. The first process takes an advisory lock
// (flock) on "VelmAppManager.lock" in the runtime folder for its whole life and answers on
// the local socket "VelmAppManager.socket" beside it; a later start finds the lock taken,
// asks the running process to show its window and ends. The kernel drops the lock with
// the process that holds it, so a killed process leaves no lock that blocks the next
// start; its socket file is replaced by the next holder.
//
// The runtime folder is $XDG_RUNTIME_DIR when it is a folder of this user that no one else
// may enter, else "<temporary folder>/velm-runtime-<uid>", made with mode 0700 and checked
// the same way. Without a safe folder the process runs unguarded.
//
// Threads: acquire and askRunningToShow run on the main thread before the application
// object exists (plain POSIX calls, no Qt event loop); listen and the show requests belong
// to the GUI thread. No locks.
#include <QLocalServer>
#include <QPointer>
#include <QString>

#include <functional>

class AMSingleInstance {
 public:
  static const char kLockName[];    // "VelmAppManager.lock"
  static const char kSocketName[];  // "VelmAppManager.socket"
  static const char kShowRequest[];  // "show\n"
  static const char kShowAnswer[];   // "shown\n"

  enum class Start {
    kFirst,     // this process holds the lock
    kRunning,   // another process holds it
    kUnguarded  // no safe runtime folder or lock file: run without the guard
  };

  // The process's guard (immortal).
  static AMSingleInstance* sharedInstance();

  // The runtime folder, made when missing; empty when no safe one can be had.
  static QString runtimeFolder();

  AMSingleInstance() = default;
  AMSingleInstance(const AMSingleInstance&) = delete;
  AMSingleInstance& operator=(const AMSingleInstance&) = delete;
  ~AMSingleInstance();

  // Takes the lock for the life of the process (kFirst also when it already holds it).
  Start acquire();
  bool holdsLock() const { return fLockFd >= 0; }

  // Asks the lock's holder to show its window and waits for its answer until timeoutMs
  // have passed: true once it answered. Connecting is retried while the holder is still
  // starting; when the holder ends meanwhile this process takes the lock (false, and
  // holdsLock() then tells).
  bool askRunningToShow(int timeoutMs);

  // Once this process holds the lock: answers show requests on the socket by calling
  // onShow on the GUI thread, until owner (the application) is destroyed. 0 (nothing
  // done without the lock); 1003 when the socket cannot listen.
  int listen(QObject* owner, std::function<void()> onShow);

 private:
  QString fFolder;
  int fLockFd = -1;
  QPointer<QLocalServer> fServer;  // a child of the owner
};
