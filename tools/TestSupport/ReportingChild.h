#pragma once
// Test helper: a child process that runs work, reports its result through a pipe and
// then, when asked to stay, waits to be killed (so that what it registered stays alive).
//
//     VelmTest::ReportingChild child([] { return Register() == 0; }, true);
//     ASSERT_TRUE(child.Succeeded());
//     ... look for what the child registered ...
//     ASSERT_TRUE(child.End());
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace VelmTest {

// True when every thread of this process other than the caller sleeps (state S, or stopped).
inline bool OtherThreadsAsleep() {
  const long self = ::syscall(SYS_gettid);
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return true;
  bool asleep = true;
  while (dirent* entry = ::readdir(tasks)) {
    const long tid = std::atol(entry->d_name);
    if (tid <= 0 || tid == self) continue;
    char path[64], stat[512];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr) continue;  // the thread ended
    const size_t n = std::fread(stat, 1, sizeof stat - 1, file);
    std::fclose(file);
    stat[n] = '\0';
    // The state follows the command's closing parenthesis.
    const char* close = nullptr;
    for (const char* at = stat; *at != '\0'; ++at)
      if (*at == ')') close = at;
    if (close != nullptr && close[1] == ' ' && close[2] != 'S' && close[2] != 't' && close[2] != 'T') {
      asleep = false;
      break;
    }
  }
  ::closedir(tasks);
  return asleep;
}

// How long ReportingChild waits; the tests of the helper shorten them.
struct ReportingChildLimits {
  int asleepMs = 2000;    // for the other threads to sleep before the fork
  int reportMs = 240000;  // for the child's report
};

// Polls fd for reading until it is ready, it fails or timeoutMs has passed since the call: a
// poll interrupted by a signal goes on with the time left, at most 1000 times. poll's result
// (0 once the time is up), with errno set when it is -1.
inline int PollReadable(int fd, int timeoutMs) {
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  pollfd ready{fd, POLLIN, 0};
  int left = timeoutMs;
  for (int tries = 0; tries < 1000; ++tries) {
    const int polled = ::poll(&ready, 1, left);
    if (polled >= 0 || errno != EINTR) return polled;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long long spentMs = (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (spentMs >= timeoutMs) return 0;
    left = static_cast<int>(timeoutMs - spentMs);
  }
  errno = EINTR;
  return -1;
}

// Waits until the process's other threads sleep in three samples in a row, 1 ms apart, for at
// most limitMs samples; true when they did, false when it gave up (a thread that never sleeps).
// A sanitised process's allocator and thread registry have no fork handler: a child forked
// while another thread holds one of their locks (a pool starting a thread, say) hangs at its
// first allocation.
inline bool WaitForOtherThreadsAsleep(int limitMs = ReportingChildLimits().asleepMs) {
  const timespec pause{0, 1000000};
  int quiet = 0;
  for (int sample = 0; sample < limitMs && quiet < 3; ++sample) {
    quiet = OtherThreadsAsleep() ? quiet + 1 : 0;
    ::nanosleep(&pause, nullptr);
  }
  return quiet >= 3;
}

class ReportingChild {
 public:
  // The fork is made once the other threads sleep, or when the wait for that gives up. The
  // report's pipe is close-on-exec: a program the work starts holds no end of it.
  template <class Work>
  ReportingChild(Work work, bool stay, ReportingChildLimits limits = {}) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    WaitForOtherThreadsAsleep(limits.asleepMs);
    fPid = ::fork();
    if (fPid == 0) {
      ::close(pipeEnds[0]);
      const char ok = work() ? 1 : 0;
      if (::write(pipeEnds[1], &ok, 1) != 1) ::_exit(2);
      if (stay) ::pause();
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // Bounded below the tests' own limit, so that a child that never reports fails its test
    // with a reason instead of hanging it.
    char ok = 0;
    const int polled = fPid > 0 ? PollReadable(pipeEnds[0], limits.reportMs) : -1;
    const bool came = polled == 1;
    if (fPid > 0 && polled == 0) std::fprintf(stderr, "the child %d did not report within %g s\n", fPid, limits.reportMs / 1000.0);
    if (fPid > 0 && polled < 0) std::fprintf(stderr, "the wait for the child %d's report failed: %s\n", fPid, std::strerror(errno));
    fReported = came && ::read(pipeEnds[0], &ok, 1) == 1 && ok == 1;
    ::close(pipeEnds[0]);
  }
  ~ReportingChild() { End(); }
  ReportingChild(const ReportingChild&) = delete;
  ReportingChild& operator=(const ReportingChild&) = delete;

  // True when the child started and its work succeeded.
  bool Succeeded() const { return fPid > 0 && fReported; }
  pid_t Pid() const { return fPid; }
  // Kills the child and waits for it; true when it was reaped.
  bool End() {
    if (fPid <= 0) return false;
    ::kill(fPid, SIGKILL);
    const bool reaped = ::waitpid(fPid, nullptr, 0) == fPid;
    fPid = -1;
    return reaped;
  }

 private:
  pid_t fPid = -1;
  bool fReported = false;
};

}  // namespace VelmTest
