#include "CBaseMemoryTrim.h"

#include <malloc.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "Base/CBaseThreadPool.h"
#include "VelmThreadPool.h"

namespace {

std::mutex gTrimLock;
// When the last trim started; a trim waits for the end of its period in a pool job.
CBaseMemoryTrim::Clock::time_point gLastTrimStart{};
bool gTrimWaiting = false;
std::atomic<unsigned long> gTrimCount{0};

}  // namespace

void CBaseMemoryTrim::Ask() {
  bool later = false;
  {
    std::lock_guard<std::mutex> lock(gTrimLock);
    // The waiting trim takes this memory too.
    if (gTrimWaiting) return;
    const Clock::time_point now = Clock::now();
    later = gLastTrimStart != Clock::time_point{} && now - gLastTrimStart < kPeriod;
    if (later)
      gTrimWaiting = true;
    else
      gLastTrimStart = now;
  }
  // A pool job would wait for a thread the pool cannot make: trimmed at once instead.
  if (later && !CBaseThreadPool::GetSharedInstance()->IsFailingToMakeThreads() &&
      VelmThreadPoolPush(&CBaseMemoryTrim::TrimLater, nullptr) == 0)
    return;
  if (later) {
    // No pool thread: trimmed at once.
    std::lock_guard<std::mutex> lock(gTrimLock);
    gTrimWaiting = false;
    gLastTrimStart = Clock::now();
  }
  Trim();
}

void CBaseMemoryTrim::TrimLater(void*) {
  Clock::time_point due;
  {
    std::lock_guard<std::mutex> lock(gTrimLock);
    due = gLastTrimStart + kPeriod;
  }
  std::this_thread::sleep_until(due);
  {
    std::lock_guard<std::mutex> lock(gTrimLock);
    gTrimWaiting = false;
    gLastTrimStart = Clock::now();
  }
  Trim();
}

void CBaseMemoryTrim::Trim() {
  malloc_trim(0);
  ++gTrimCount;
}

unsigned long CBaseMemoryTrim::GetCount() { return gTrimCount.load(); }

CBaseMemoryTrim::Clock::time_point CBaseMemoryTrim::GetLastTrim() {
  std::lock_guard<std::mutex> lock(gTrimLock);
  return gLastTrimStart;
}
