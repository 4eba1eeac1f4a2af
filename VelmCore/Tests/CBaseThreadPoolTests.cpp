#include "Base/CBaseThreadPool.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "VelmCore/VelmThread.h"
#include "VelmCore/VelmThreadPool.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 30s;

// A count that threads raise and others wait on, with a bound.
class Counter {
 public:
  void Add() {
    std::lock_guard<std::mutex> lock(fMutex);
    ++fValue;
    fChanged.notify_all();
  }
  bool WaitFor(int value, std::chrono::milliseconds bound = kBound) {
    std::unique_lock<std::mutex> lock(fMutex);
    return fChanged.wait_for(lock, bound, [&] { return fValue >= value; });
  }
  int Value() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fValue;
  }

 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  int fValue = 0;
};

// Polls condition until it holds or the bound passes (for pool state that signals nothing).
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds bound = kBound) {
  for (auto start = std::chrono::steady_clock::now(); !condition();) {
    if (std::chrono::steady_clock::now() - start > bound) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

int ProcessThreadCount() {
  int count = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') ++count;
    closedir(dir);
  }
  return count;
}

struct Record {
  Counter started;
  Counter release;
  Counter finished;
  std::atomic<uint32_t> threadID{0};
  std::atomic<int> runs{0};
};

void RecordAndWait(void* context) {
  auto* record = static_cast<Record*>(context);
  record->threadID = VelmThreadGetCurrentThreadID();
  ++record->runs;
  record->started.Add();
  record->release.WaitFor(1);
  record->finished.Add();
}

void CountOnce(void* context) { static_cast<Counter*>(context)->Add(); }

CBaseThreadPool* Pool() { return CBaseThreadPool::GetSharedInstance(); }

// Pushes one item and waits until its worker has gone idle again.
void RunOneItemToIdle() {
  Counter done;
  const CFIndex idleBefore = Pool()->GetIdleThreadCount();
  ASSERT_EQ(VelmThreadPoolPush(&CountOnce, &done), 0);
  ASSERT_TRUE(done.WaitFor(1));
  ASSERT_TRUE(Eventually([&] { return Pool()->GetIdleThreadCount() >= std::max<CFIndex>(idleBefore, 1); }));
}

TEST(CBaseThreadPool, SharedInstanceIsMadeOnceUnderRacingFirstCalls) {
  std::vector<CBaseThreadPool*> seen(8, nullptr);
  std::vector<std::thread> threads;
  for (auto& slot : seen) threads.emplace_back([&slot] { slot = CBaseThreadPool::GetSharedInstance(); });
  for (auto& thread : threads) thread.join();
  for (CBaseThreadPool* pool : seen) EXPECT_EQ(pool, seen[0]);
  EXPECT_NE(seen[0], nullptr);
}

TEST(CBaseThreadPool, PushReturnsAtOnceAndRunsTheItemOnceOnAnotherThread) {
  Record record;
  ASSERT_EQ(VelmThreadPoolPush(&RecordAndWait, &record), 0);
  // The item cannot finish before it is released: the push did not wait for it.
  EXPECT_EQ(record.finished.Value(), 0);
  ASSERT_TRUE(record.started.WaitFor(1));
  EXPECT_NE(record.threadID.load(), VelmThreadGetCurrentThreadID());
  record.release.Add();
  ASSERT_TRUE(record.finished.WaitFor(1));
  EXPECT_EQ(record.runs, 1);
}

TEST(CBaseThreadPool, RejectsAMissingProcedure) { EXPECT_NE(VelmThreadPoolPush(nullptr, nullptr), 0); }

TEST(CBaseThreadPool, HundredBlockingItemsRunAtTheSameTime) {
  constexpr int kItems = 100;
  Record record;
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(VelmThreadPoolPush(&RecordAndWait, &record), 0);
  // Every item is running at once before any of them is allowed to finish.
  EXPECT_TRUE(record.started.WaitFor(kItems));
  EXPECT_GE(Pool()->GetBusyThreadCount(), kItems);
  record.release.Add();
  EXPECT_TRUE(record.finished.WaitFor(kItems));
}

TEST(CBaseThreadPool, AnIdleWorkerTakesTheNextItem) {
  RunOneItemToIdle();
  const CFIndex workers = Pool()->GetThreadCount();
  for (int i = 0; i < 5; ++i) {
    Counter done;
    ASSERT_EQ(VelmThreadPoolPush(&CountOnce, &done), 0);
    ASSERT_TRUE(done.WaitFor(1));
    ASSERT_TRUE(Eventually([&] { return Pool()->GetIdleThreadCount() >= 1; }));
  }
  EXPECT_EQ(Pool()->GetThreadCount(), workers);
}

TEST(CBaseThreadPool, IdleWorkersEndAfterTwentySecondsNotBefore) {
  constexpr int kItems = 3;
  Record record;
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(VelmThreadPoolPush(&RecordAndWait, &record), 0);
  ASSERT_TRUE(record.started.WaitFor(kItems));
  record.release.Add();
  ASSERT_TRUE(record.finished.WaitFor(kItems));
  ASSERT_TRUE(Eventually([&] { return Pool()->GetBusyThreadCount() == 0; }));
  const CFAbsoluteTime now = CFAbsoluteTimeGetCurrent();

  // Idle for about 19 s: every worker that just finished survives.
  Pool()->RemoveUnusedThreads(now + 19.0);
  const CFIndex survivors = Pool()->GetIdleThreadCount();
  EXPECT_GE(survivors, kItems);
  const int threadsBefore = ProcessThreadCount();

  // Idle for about 25 s: all of them are ended, and their threads exit.
  Pool()->RemoveUnusedThreads(now + 25.0);
  EXPECT_EQ(Pool()->GetIdleThreadCount(), 0);
  EXPECT_EQ(Pool()->GetThreadCount(), Pool()->GetBusyThreadCount());
  EXPECT_TRUE(Eventually([&] { return ProcessThreadCount() <= threadsBefore - survivors; }));

  // Work pushed afterwards gets a new worker.
  Counter done;
  ASSERT_EQ(VelmThreadPoolPush(&CountOnce, &done), 0);
  EXPECT_TRUE(done.WaitFor(1));
}

TEST(CBaseThreadPool, ItemsMayPushFurtherItems) {
  struct Chain {
    Counter done;
    std::atomic<int> remaining{20};
  } chain;
  auto step = [](void* context) {
    auto* self = static_cast<Chain*>(context);
    // The count is raised last: the test may end as soon as it reaches its goal.
    if (--self->remaining > 0) VelmThreadPoolPush([](void* c) { static_cast<Chain*>(c)->done.Add(); }, self);
    self->done.Add();
  };
  for (int i = 0; i < 20; ++i) ASSERT_EQ(VelmThreadPoolPush(step, &chain), 0);
  EXPECT_TRUE(chain.done.WaitFor(39));
}

}  // namespace
