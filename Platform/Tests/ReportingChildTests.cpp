// The waits of the forking test helper where the other side never comes: a child that never
// reports fails its test at the bound and is killed and reaped; a thread that never sleeps
// delays the fork only to the bound. Each case runs in a child of this program, so that a wait
// without its bound fails here instead of hanging the suite.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "ReportingChild.h"
#include "TestRoot.h"

namespace ReportingChildTests {

struct CaseRun {
  bool ended = false;  // within the bound
  int exitCode = -1;
  std::string output;  // standard output and error
};

// Runs ReportingChildWaitsChild.<name> in a child of this program; one that has not ended
// after 120 s is killed.
CaseRun RunCase(const std::string& name) {
  CaseRun run;
  const std::string output = VelmTest::TestRoot() + "/reporting-child-" + name + ".txt";
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return run;
  const pid_t pid =
      VelmTest::SpawnChild({"/proc/self/exe", "--gtest_filter=ReportingChildWaitsChild." + name}, nullptr, -1, fd);
  ::close(fd);
  int status = 0;
  run.ended = pid > 0 && VelmTest::WaitForChild(pid, 120000, &status);
  if (run.ended && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.output = VelmTest::ReadFile(output);
  return run;
}

// The pid a case printed after "forked ", or -1.
pid_t ForkedPid(const std::string& output) {
  const size_t at = output.find("forked ");
  return at == std::string::npos ? -1 : static_cast<pid_t>(std::atol(output.c_str() + at + 7));
}

// True when no process has the pid, not even one that ended and was never reaped.
bool Gone(pid_t pid) {
  errno = 0;
  return ::kill(pid, 0) == -1 && errno == ESRCH;
}

// The write end of a pipe that the signal handler below writes a byte to.
int gHandled = -1;
void SayHandled(int) {
  const char byte = 1;
  if (::write(gHandled, &byte, 1) != 1) ::_exit(4);
}

// True when the thread tid of process pid is in the poll system call. Where its system call
// cannot be read (a parent's, under a ptrace restriction), when it sleeps.
bool InPoll(pid_t pid, pid_t tid) {
  const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
  const std::string call = VelmTest::ReadFile(task + "/syscall");
  if (call.empty()) {
    const std::string stat = VelmTest::ReadFile(task + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close, 3, ") S") == 0;
  }
#ifdef SYS_poll
  if (call.rfind(std::to_string(SYS_poll) + ' ', 0) == 0) return true;
#endif
  return call.rfind(std::to_string(SYS_ppoll) + ' ', 0) == 0;
}

}  // namespace ReportingChildTests

// Cases, run only in a child of this program (standard error joins standard output there).

// The test fails; with the holder gone, the child is neither running nor left unreaped.
TEST(ReportingChildWaitsChild, AChildThatNeverReports) {
  ::dup2(STDOUT_FILENO, STDERR_FILENO);
  std::fflush(stdout);
  pid_t pid = -1;
  {
    VelmTest::ReportingChild child(
        [] {
          // Said by the child, so that the test that runs this case knows it even when the
          // parent's wait hangs.
          char line[32];
          const int n = std::snprintf(line, sizeof line, "forked %d\n", static_cast<int>(::getpid()));
          if (n > 0 && ::write(STDOUT_FILENO, line, static_cast<size_t>(n)) != n) ::_exit(2);
          for (;;) ::pause();
          return true;
        },
        false, {.reportMs = 200});
    pid = child.Pid();
    EXPECT_TRUE(child.Succeeded()) << "the child's report";
  }
  std::printf("the child is %s\n", pid > 0 && ReportingChildTests::Gone(pid) ? "gone" : "left");
}

TEST(ReportingChildWaitsChild, AThreadThatNeverSleeps) {
  std::atomic<bool> started{false};
  std::atomic<bool> stop{false};
  std::thread spinner([&] {
    started = true;
    while (!stop.load(std::memory_order_relaxed)) {
    }
  });
  while (!started) {
  }
  EXPECT_FALSE(VelmTest::WaitForOtherThreadsAsleep(100)) << "the spinning thread was seen asleep";
  {
    VelmTest::ReportingChild child([] { return true; }, false, {.asleepMs = 100});
    EXPECT_GT(child.Pid(), 0) << "the fork was not made";
    EXPECT_TRUE(child.Succeeded());
    EXPECT_TRUE(child.End());
  }
  stop = true;
  spinner.join();
}

TEST(ReportingChildWaitsChild, AThreadThatSleeps) {
  std::promise<void> release;
  std::thread sleeper([done = release.get_future()] { done.wait(); });
  EXPECT_TRUE(VelmTest::WaitForOtherThreadsAsleep()) << "the blocked thread was not seen asleep";
  {
    VelmTest::ReportingChild child([] { return true; }, false);
    EXPECT_GT(child.Pid(), 0);
    EXPECT_TRUE(child.Succeeded());
    EXPECT_TRUE(child.End());
  }
  release.set_value();
  sleeper.join();
}

// A child that never reports: the parent gives up at the bound, the test that holds it fails
// saying so, and the child is killed and reaped.
TEST(ReportingChildWaits, AChildThatNeverReportsFailsItsTestAndIsReaped) {
  using namespace ReportingChildTests;
  const CaseRun run = RunCase("AChildThatNeverReports");
  const pid_t pid = ForkedPid(run.output);
  EXPECT_TRUE(run.ended) << "the case hung";
  EXPECT_GT(pid, 0) << "the child did not start";
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("the child " + std::to_string(pid) + " did not report within 0.2 s"), std::string::npos);
  EXPECT_NE(run.output.find("Value of: child.Succeeded()"), std::string::npos);
  EXPECT_NE(run.output.find("the child's report"), std::string::npos);
  EXPECT_NE(run.output.find("the child is gone"), std::string::npos);
  if (pid > 0 && !Gone(pid)) {
    ADD_FAILURE() << "the child " << pid << " is left";
    ::kill(pid, SIGKILL);
  }
  if (HasFailure()) std::printf("the case said:\n%s", run.output.c_str());
}

// The wait for the other threads to sleep returns when they do, gives up at its bound when one
// never does, and the fork is made either way.
TEST(ReportingChildWaits, TheForkIsMadeWhetherOrNotTheOtherThreadsSleep) {
  using namespace ReportingChildTests;
  for (const char* name : {"AThreadThatSleeps", "AThreadThatNeverSleeps"}) {
    const CaseRun run = RunCase(name);
    EXPECT_TRUE(run.ended) << name << " hung";
    EXPECT_EQ(run.exitCode, 0) << name;
    EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << name;
    if (HasFailure()) std::printf("%s said:\n%s", name, run.output.c_str());
  }
}

// A signal that comes while the parent waits for the report interrupts its poll: the wait goes
// on, and the report that follows is taken.
TEST(ReportingChildWaits, ASignalDuringTheWaitForTheReportIsNotAFailure) {
  using namespace ReportingChildTests;
  int handled[2];
  ASSERT_EQ(::pipe2(handled, O_CLOEXEC), 0);
  gHandled = handled[1];
  struct sigaction action {}, before{};
  action.sa_handler = SayHandled;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &before), 0);
  const pid_t parent = ::getpid();
  const auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
  {
    VelmTest::ReportingChild child(
        [&] {
          const timespec pause{0, 1000000};
          bool polling = false;
          for (int i = 0; i < 20000 && !(polling = InPoll(parent, thread)); ++i) ::nanosleep(&pause, nullptr);
          if (!polling || ::syscall(SYS_tgkill, parent, thread, SIGUSR1) != 0) return false;
          return VelmTest::PollReadable(handled[0], 20000) == 1;  // the handler ran
        },
        false);
    EXPECT_TRUE(child.Succeeded());
    EXPECT_TRUE(child.End());
  }
  ::sigaction(SIGUSR1, &before, nullptr);
  ::close(handled[0]);
  ::close(handled[1]);
}

// A program that the child starts and leaves running holds no end of the report's pipe: a
// child that ends without its report is seen at once, not at the bound.
TEST(ReportingChildWaits, AProgramTheChildStartsHoldsNoEndOfTheReport) {
  int said[2];
  ASSERT_EQ(::pipe2(said, O_CLOEXEC), 0);
  testing::internal::CaptureStderr();
  {
    VelmTest::ReportingChild child(
        [&] {
          const pid_t program = VelmTest::SpawnChild({"/bin/sleep", "600"}, nullptr, -1, -1);
          if (::write(said[1], &program, sizeof program) != sizeof program) ::_exit(2);
          ::_exit(3);  // no report
          return true;
        },
        false, {.reportMs = 60000});
    EXPECT_FALSE(child.Succeeded());
  }
  const std::string output = testing::internal::GetCapturedStderr();
  pid_t program = -1;
  ::close(said[1]);
  EXPECT_EQ(::read(said[0], &program, sizeof program), static_cast<ssize_t>(sizeof program));
  ::close(said[0]);
  EXPECT_GT(program, 0) << "the program did not start";
  if (program > 0) ::kill(program, SIGKILL);
  EXPECT_EQ(output.find("did not report"), std::string::npos) << "the program held the pipe:\n" << output;
}
