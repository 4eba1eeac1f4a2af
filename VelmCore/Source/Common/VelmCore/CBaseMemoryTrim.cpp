#include "CBaseMemoryTrim.h"

#include <malloc.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "VelmThreadPool.h"

namespace {

std::mutex gLock;
// When the last trim started; a trim waits for the end of its period in a pool job.
CBaseMemoryTrim::Clock::time_point gLastTrim{};
bool gWaiting = false;
std::atomic<unsigned long> gTrims{0};

}  // namespace

void CBaseMemoryTrim::Ask() {
  bool later = false;
  {
    std::lock_guard<std::mutex> lock(gLock);
    // The waiting trim takes this memory too.
    if (gWaiting) return;
    const Clock::time_point now = Clock::now();
    later = gLastTrim != Clock::time_point{} && now - gLastTrim < kPeriod;
    if (later)
      gWaiting = true;
    else
      gLastTrim = now;
  }
  if (later && VelmThreadPoolPush(&CBaseMemoryTrim::TrimLater, nullptr) == 0) return;
  if (later) {
    // No pool thread: trimmed at once.
    std::lock_guard<std::mutex> lock(gLock);
    gWaiting = false;
    gLastTrim = Clock::now();
  }
  Trim();
}

void CBaseMemoryTrim::TrimLater(void*) {
  Clock::time_point due;
  {
    std::lock_guard<std::mutex> lock(gLock);
    due = gLastTrim + kPeriod;
  }
  std::this_thread::sleep_until(due);
  {
    std::lock_guard<std::mutex> lock(gLock);
    gWaiting = false;
    gLastTrim = Clock::now();
  }
  Trim();
}

void CBaseMemoryTrim::Trim() {
  malloc_trim(0);
  ++gTrims;
}

unsigned long CBaseMemoryTrim::GetCount() { return gTrims.load(); }

CBaseMemoryTrim::Clock::time_point CBaseMemoryTrim::GetLastTrim() {
  std::lock_guard<std::mutex> lock(gLock);
  return gLastTrim;
}
