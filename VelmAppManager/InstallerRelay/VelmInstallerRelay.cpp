// VelmInstallerRelay: the relay between an installer and its error file (InstallerRelay.h
// says how it is started). It runs the installer as its child, in the relay's session and
// group, with every signal at its default, standard input and output on /dev/null and error
// output on a pipe to the relay; an exec that fails writes its errno on the status pipe.
// The relay then holds its three streams alone: 0 that pipe, 1 the error file, 2 /dev/null,
// and its command line names no program but its own.
// It reads the pipe as it fills, so the installer never blocks on it, and keeps the file
// within its bound (Keep). It reads on until the pipe closes, or, once the installer has
// ended, until nothing more is waiting (a helper of the installer may hold the pipe); then
// it ends as the installer did (its exit status, or its signal with no core), so that
// whoever waits for it learns how the installer ended, and only once the file holds all it
// wrote. SIGTERM, SIGHUP, SIGINT and SIGPIPE stay ignored throughout (as they were at its
// exec): it ends with the installer, not before (an installer told to end may write on while
// it cleans up). Single-threaded; it allocates nothing.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "InstallerRelay.h"

extern char** environ;

namespace {

using namespace VelmInstallerRelay;

constexpr int kIgnored[] = {SIGTERM, SIGHUP, SIGINT, SIGPIPE};
constexpr int kLookMs = 200;
constexpr int kReadsAfterEnd = 64;

Ring gRing;

void SetSignal(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  ::sigaction(sig, &action, nullptr);
}

// The descriptor a decimal argument names, above the standard three; -1 when it names none.
int DescriptorOf(const char* text) {
  long number = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9' || number > 1000000) return -1;
    number = number * 10 + (*c - '0');
  }
  if (*text == '\0' || number <= STDERR_FILENO || ::fcntl(static_cast<int>(number), F_GETFD) < 0) return -1;
  return static_cast<int>(number);
}

void Report(int status, int error, int relay) {
  const StartFailure failure{error, relay};
  WriteAll(status, reinterpret_cast<const char*>(&failure), sizeof failure);
}

// The installer between fork and exec: its streams, its signals at their defaults, nothing
// above its streams once it runs (the status pipe closes at the exec).
[[noreturn]] void RunInstaller(int status, int errorsIn, char* const* argv) {
  for (const int sig : kIgnored) SetSignal(sig, SIG_DFL);
  if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0 || ::dup2(errorsIn, STDERR_FILENO) < 0) {
    Report(status, errno, 0);
    ::_exit(127);
  }
#ifdef SYS_close_range
  if (::syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */) != 0)
#endif
    for (int fd = 3; fd < 65536; ++fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::execve(argv[0], argv, environ);
  Report(status, errno, 0);
  ::_exit(127);
}

// Ends as the installer ended (status as waitpid gave it).
[[noreturn]] void EndAs(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    SetSignal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), sig);
    ::_exit(128 + sig);
  }
  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

}  // namespace

int main(int argc, char** argv) {
  for (const int sig : kIgnored) SetSignal(sig, SIG_IGN);  // as they were at the exec
  const int status = argc >= 3 ? DescriptorOf(argv[1]) : -1;
  if (status < 0) return 127;
  int errors[2] = {-1, -1};  // the installer's error output, close-on-exec until set on its 2
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    Report(status, errno, 1);
    return 127;
  }
  const pid_t installer = ::fork();
  if (installer == 0) RunInstaller(status, errors[1], argv + 2);
  if (installer < 0) {
    Report(status, errno, 1);
    return 127;
  }
  // Its command line names the relay alone from here, before the start is told (a look for
  // the installer's program among the processes finds the installer only).
  for (int i = 1; i < argc; ++i) std::memset(argv[i], 0, std::strlen(argv[i]));
  // The relay's streams: the pipe replaces /dev/null on 0; nothing else stays.
  ::close(status);
  ::close(errors[1]);
  int in = errors[0];
  if (::dup2(errors[0], STDIN_FILENO) == STDIN_FILENO) {
    ::close(errors[0]);
    in = STDIN_FILENO;
  }

  char buffer[4096];
  bool ended = false;
  bool open = true;
  int how = 0;
  int readsAfterEnd = 0;
  while (open && readsAfterEnd < kReadsAfterEnd) {
    pollfd look{in, POLLIN, 0};
    const int ready = ::poll(&look, 1, ended ? 0 : kLookMs);
    if (ready > 0) {
      const ssize_t got = ::read(in, buffer, sizeof buffer);
      if (got > 0) {
        Keep(STDOUT_FILENO, gRing, buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        open = false;
      }
      if (ended) ++readsAfterEnd;
    } else if (ready == 0 && ended) {
      break;  // the installer has ended and nothing more is waiting
    } else if (ready < 0 && errno != EINTR) {
      open = false;
    }
    if (!ended && ::waitpid(installer, &how, WNOHANG) == installer) ended = true;
  }
  while (!ended) {
    const pid_t done = ::waitpid(installer, &how, 0);
    if (done == installer || (done < 0 && errno != EINTR)) ended = true;
  }
  EndAs(how);
}
