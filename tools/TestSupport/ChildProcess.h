#pragma once
// Test helper: starts a program, or this test program again, as a child process.
#include <sys/types.h>

#include <string>
#include <vector>

namespace VelmTest {

// Starts args[0] (a path) with args as its arguments and envp as its environment (null:
// this process's); stdinFd and stdoutFd, unless -1, become its standard input and output.
// The child's pid, or -1 when it could not be started.
pid_t SpawnChild(const std::vector<std::string>& args, char* const* envp, int stdinFd, int stdoutFd);

// SpawnChild with one end of a new socket pair as the child's standard input and output;
// *control gets the other end. -1, with nothing left open, when it could not be started.
pid_t SpawnOnSocketPair(const std::vector<std::string>& args, char* const* envp, int* control);

// Waits up to timeoutMs for the child to end; true, with its status, when it did. A child
// still running then is killed and reaped (false).
bool WaitForChild(pid_t child, int timeoutMs, int* status);

// Runs the tests of this program that match gtestFilter in a child with envp as its
// environment (null: this process's); true when the child exits with 0.
bool RunOwnTests(const std::string& gtestFilter, char* const* envp);

}  // namespace VelmTest
