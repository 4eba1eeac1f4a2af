#pragma once
// Test helper: starts a program as a child process with chosen standard input and output.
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

}  // namespace VelmTest
