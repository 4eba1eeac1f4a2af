/*
 * Starts child processes with posix_spawn, optionally putting given descriptors on their standard
 * input and output. SpawnOnSocketPair and RunOwnTests build on SpawnChild, and WaitForChild bounds
 * a wait, killing a child that outlives it.
 */
#include "ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace VelmTest {

pid_t SpawnChild(const std::vector<std::string>& args, char* const* envp, int stdinFd, int stdoutFd) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  // The pointers refer into args, which outlives the spawn call; posix_spawn takes char* const*,
  // and the strings are not changed.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // When both descriptors are the same, as in SpawnOnSocketPair, stdin and stdout become copies of
  // one socket.
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  pid_t pid = -1;
  // posix_spawn, unlike posix_spawnp, does not search PATH, so args[0] must be a path.
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp ? envp : environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

pid_t SpawnOnSocketPair(const std::vector<std::string>& args, char* const* envp, int* control) {
  int pair[2];
  // SOCK_CLOEXEC keeps both ends out of other children; the dup2 onto 0 and 1 yields descriptors
  // without the flag in this child.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return -1;
  const pid_t pid = SpawnChild(args, envp, pair[1], pair[1]);
  // The parent closes the child's end so that reads on *control see end of file once the child
  // exits.
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    return -1;
  }
  *control = pair[0];
  return pid;
}

bool RunOwnTests(const std::string& gtestFilter, char* const* envp) {
  // /proc/self/exe runs this same test program again on Linux.
  const pid_t pid = SpawnChild({"/proc/self/exe", "--gtest_filter=" + gtestFilter}, envp, -1, -1);
  if (pid < 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool WaitForChild(pid_t child, int timeoutMs, int* status) {
  pid_t reaped = 0;
  // Checks every 10 ms: timeoutMs 25 checks at 0, 10 and 20 ms, while 0 never checks and kills at
  // once; a waitpid error also leads to the kill below.
  for (int waited = 0; waited < timeoutMs && (reaped = ::waitpid(child, status, WNOHANG)) == 0; waited += 10) {
    ::usleep(10000);
  }
  if (reaped == child) return true;
  ::kill(child, SIGKILL);
  ::waitpid(child, status, 0);
  return false;
}

}  // namespace VelmTest
