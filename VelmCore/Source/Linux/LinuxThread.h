#pragma once
// The calling thread as Linux sees it: its kernel id, its nice value and its stack.
#include <cstddef>
#include <cstdint>

namespace LinuxThread {

// The kernel thread id (gettid) of the calling thread.
uint32_t CurrentThreadID();
// True on the process's initial thread.
bool IsMainThread();

// Nice values run from kNiceLowest (most favoured) to kNiceHighest (least favoured).
constexpr int kNiceLowest = -20;
constexpr int kNiceHighest = 19;

int CurrentNice();
// Sets the calling thread's nice value. Lowering it needs privilege or RLIMIT_NICE; when
// the system refuses, the value goes as low toward nice as it allows (and never up).
// Returns the nice value in effect afterwards.
int SetCurrentNice(int nice);

// The calling thread's stack: its lowest address and its size. False when unknown.
bool CurrentStack(void** lowest, size_t* size);

}  // namespace LinuxThread
