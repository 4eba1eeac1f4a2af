#pragma once
// Gives back to the system the memory that long answers and refused bodies leave in the pool
// threads' allocator arenas (malloc_trim), at most once a period across the process: a trim
// costs every thread that allocates meanwhile, so a flood of long answers must not make one
// trim per answer. A trim asked for within the period after the last one is made by one pool
// job when the period ends (by the caller at once while the pool cannot make a thread), so the
// memory of the last answer of a burst goes back as well.
//
// Threads: any. Locks: one lock of its own, held alone and never while trimming or sleeping.
#include <chrono>

class CBaseMemoryTrim {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr auto kPeriod = std::chrono::seconds(1);

  // Trims now, or once the period since the last trim has passed.
  static void Ask();
  // Trims made since the process started, and when the last began (or is due to, while one
  // waits for its period to end).
  static unsigned long GetCount();
  static Clock::time_point GetLastTrim();

 private:
  static void TrimLater(void* context);
  static void Trim();
};
