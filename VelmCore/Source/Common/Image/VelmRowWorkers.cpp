/*
 * Runs a row range on two threads started for the call. The calling thread stands in for any
 * worker that the test hook refuses or the system cannot start, and every started thread is joined
 * before return.
 */
#include "VelmRowWorkers.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <system_error>
#include <thread>

namespace {

std::atomic<VelmRowWorkerStartHook> gStartHook{nullptr};

}  // namespace

void VelmRowWorkersSetStartHook(VelmRowWorkerStartHook hook) { gStartHook.store(hook); }

bool VelmRunRowWorkers(int top, int bottom, const std::function<void(int, int)>& rows, bool runHere) {
  const int64_t n = std::max<int64_t>(static_cast<int64_t>(bottom) - top, 0);
  // top 0, bottom 5: half 3, worker 0 takes rows 0 .. 3 and worker 1 rows 3 .. 5; with one row,
  // worker 1 gets 1 .. 1 and runs nothing.
  const int64_t half = (n + 1) / 2;
  std::thread workers[2];
  bool allStarted = true;
  for (int k = 0; k < 2; ++k) {
    const int first = static_cast<int>(std::min<int64_t>(top + k * half, top + n));
    const int end = static_cast<int>(std::min<int64_t>(top + (k + 1) * half, top + n));
    bool started = false;
    const VelmRowWorkerStartHook hook = gStartHook.load();
    if (hook == nullptr || hook(k, first, end)) {
      try {
        // rows is captured by reference, which holds because every thread is joined before return.
        workers[k] = std::thread([&rows, first, end] {
          if (first < end) rows(first, end);
        });
        started = true;
      } catch (const std::system_error&) {
      }
    }
    if (!started) {
      allStarted = false;
      // These rows can run while worker 0 is still running; the two ranges are disjoint.
      if (runHere && first < end) rows(first, end);
    }
  }
  for (std::thread& worker : workers)
    if (worker.joinable()) worker.join();
  return allStarted;
}
