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

// Sets the allocator so that what is freed goes back to the system: blocks of 256 KiB or more
// are mappings of their own, unmapped when freed, whatever was freed before (the allocator
// would otherwise raise that size up to 32 MiB as large blocks are freed, and keep up to twice
// it at the top of every arena), and the process makes at most two arenas per processor (each
// reserves 64 MiB of address space for good). Process-wide, once; a no-op where the
// allocator is not glibc's (a sanitizer's).
void LinuxKeepAllocatorLean();

// The arenas the allocator has made beyond its main one, and how many it may make in all.
size_t LinuxAllocatorArenasMade();
size_t LinuxAllocatorArenaLimit();

// Test only: the soft RLIMIT_AS is taken to be this many bytes (0: as it is).
void LinuxProcessLimitsSetAddressSpaceForTest(size_t bytes);
