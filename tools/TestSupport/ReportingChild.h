#pragma once
// Test helper: a child process that runs work, reports its result through a pipe and
// then, when asked to stay, waits to be killed (so that what it registered stays alive).
//
//     VelmTest::ReportingChild child([] { return Register() == 0; }, true);
//     ASSERT_TRUE(child.Succeeded());
//     ... look for what the child registered ...
//     ASSERT_TRUE(child.End());
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace VelmTest {

class ReportingChild {
 public:
  template <class Work>
  ReportingChild(Work work, bool stay) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return;
    fPid = ::fork();
    if (fPid == 0) {
      ::close(pipeEnds[0]);
      const char ok = work() ? 1 : 0;
      if (::write(pipeEnds[1], &ok, 1) != 1) ::_exit(2);
      if (stay) ::pause();
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char ok = 0;
    fReported = fPid > 0 && ::read(pipeEnds[0], &ok, 1) == 1 && ok == 1;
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
