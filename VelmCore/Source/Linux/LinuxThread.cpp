/*
 * Reads and adjusts the calling thread's kernel id, nice value and stack, using Linux calls that
 * act on one thread rather than on the whole process.
 */
#include "LinuxThread.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace LinuxThread {

uint32_t CurrentThreadID() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

// The initial thread's kernel id equals the process id, and every other thread has an id of its
// own.
bool IsMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

int CurrentNice() {
  // errno is cleared first because -1 is a valid nice value, so only errno can show a failure; on
  // failure 0 is reported.
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentThreadID()));
  return errno == 0 ? nice : 0;
}

int SetCurrentNice(int nice) {
  nice = std::clamp(nice, kNiceLowest, kNiceHighest);
  const auto tid = static_cast<id_t>(CurrentThreadID());
  if (setpriority(PRIO_PROCESS, tid, nice) == 0) return nice;
  const int error = errno;
  const int current = CurrentNice();
  if (error != EACCES && error != EPERM) return current;
  // RLIMIT_NICE allows an unprivileged thread down to 20 - limit.
  rlimit limit{};
  int floor = kNiceHighest + 1;
  if (getrlimit(RLIMIT_NICE, &limit) == 0) {
    // Example: a limit of 25 gives a floor of -5, so a request for -10 is retried at -5. Limits
    // above 40 and RLIM_INFINITY both reach -20. When getrlimit fails, the floor stays above every
    // nice value and no retry is made.
    floor = limit.rlim_cur == RLIM_INFINITY ? kNiceLowest
                                            : 20 - static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 40));
  }
  const int reachable = std::max(nice, floor);
  if (reachable < current && setpriority(PRIO_PROCESS, tid, reachable) == 0) return reachable;
  return current;
}

bool CurrentStack(void** lowest, size_t* size) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  const bool ok = pthread_attr_getstack(&attr, lowest, size) == 0;
  pthread_attr_destroy(&attr);
  return ok;
}

}  // namespace LinuxThread
