#pragma once
// What the process may still open or start under its limits, read once by a caller that
// sizes its own bounds from them (the local server at its start). Thread-safe.
#include <cstddef>

// Descriptors the process may still open: its soft RLIMIT_NOFILE less the descriptors open
// now; SIZE_MAX without a limit.
size_t LinuxDescriptorsLeft();

// Threads the process may still start: its soft RLIMIT_NPROC less the threads its user runs
// now (the limit counts the user's threads on the whole machine); SIZE_MAX without a limit.
size_t LinuxThreadsLeft();
