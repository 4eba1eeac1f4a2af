#pragma once
// What the process may still open or start under its limits, read by a caller that sizes its
// own bounds from them (the local server, when it starts and again as clients come).
// Thread-safe.
#include <cstddef>

// Descriptors the process may still open: its soft RLIMIT_NOFILE less the descriptors open
// now; SIZE_MAX without a limit.
size_t LinuxDescriptorsLeft();

// Threads the process may still start: its soft RLIMIT_NPROC less the threads its user runs
// now (the limit counts the user's threads on the whole machine); SIZE_MAX without a limit.
size_t LinuxThreadsLeft();

// Threads the process's address space may still give: its soft RLIMIT_AS less what is mapped
// now and less reserveBytes, as LinuxThreadsFitting counts them with the default thread
// stack and the allocator's arenas; SIZE_MAX without a limit.
size_t LinuxThreadsLeftInAddressSpace(size_t reserveBytes);

// How many threads fit in bytes of address space when each takes a stack of stackBytes and,
// as long as the allocator may still make arenas (arenasLeft of them), one arena of
// arenaBytes.
size_t LinuxThreadsFitting(size_t bytes, size_t stackBytes, size_t arenaBytes, size_t arenasLeft);

// The default stack of a new thread, in bytes.
size_t LinuxDefaultThreadStack();

// Test only: the soft RLIMIT_AS is taken to be this many bytes (0: as it is).
void LinuxProcessLimitsSetAddressSpaceForTest(size_t bytes);
