#include "Base/CBaseThreadPool.h"

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Base/TestProbe.h"
#include "TestProbeSupport.h"
#include "VelmCore/VelmThread.h"
#include "VelmCore/VelmThreadPool.h"

namespace c_base_thread_pool_tests {
namespace {

using namespace std::chrono_literals;

// Catches a hang only: generous enough for a sanitised build at a load of 20 on 2 cores.
constexpr auto kBound = 240s;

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
  std::atomic<int> pushed{0};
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

// Pushes one item that records itself and waits for the record's release.
int PushRecordAndWait(Record& record) {
  const int err = VelmThreadPoolPush(&RecordAndWait, &record);
  if (err == 0) ++record.pushed;
  return err;
}

// Releases a record's items when the test ends, however it ends, and waits until every item
// pushed has finished: no item may outlive the stack objects it uses.
class ReleasedAtEnd {
 public:
  explicit ReleasedAtEnd(Record& record) : fRecord(record) {}
  ~ReleasedAtEnd() {
    fRecord.release.Add();
    EXPECT_TRUE(fRecord.finished.WaitFor(fRecord.pushed.load())) << "items still running";
  }
  ReleasedAtEnd(const ReleasedAtEnd&) = delete;
  ReleasedAtEnd& operator=(const ReleasedAtEnd&) = delete;

 private:
  Record& fRecord;
};

CBaseThreadPool* Pool() { return CBaseThreadPool::GetSharedInstance(); }

// Holds the dispatcher in the pool's worker-start probe until opened. Static storage: a
// dispatcher may still be leaving the probe when a test ends.
class StartGate {
 public:
  void Close() {
    std::lock_guard<std::mutex> lock(fMutex);
    fOpen = false;
    fEntered = 0;
  }
  void Open() {
    std::lock_guard<std::mutex> lock(fMutex);
    fOpen = true;
    fChanged.notify_all();
  }
  int Entered() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fEntered;
  }
  // The probe's body, on the dispatcher's thread. The entry is counted before entered is
  // raised, so whoever wakes on entered already sees the dispatcher held.
  void Pass(Counter* entered) {
    std::unique_lock<std::mutex> lock(fMutex);
    ++fEntered;
    fChanged.notify_all();
    if (entered) {
      lock.unlock();
      entered->Add();
      lock.lock();
    }
    fChanged.wait_for(lock, kBound, [&] { return fOpen; });
  }

 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fOpen = true;
  int fEntered = 0;
};

StartGate gStartGate;
// Raised when the dispatcher enters the probe, as the items of the test raise it when they start.
std::atomic<Counter*> gStartGateEntered{nullptr};

void HoldWorkerStart(TestProbe::Step step, CFStringRef) {
  if (step == TestProbe::Step::kWorkerStart) gStartGate.Pass(gStartGateEntered.load());
}

// Installs the probe for one test; opens the gate and removes the probe when it ends.
class WorkerStartHeld {
 public:
  explicit WorkerStartHeld(Counter* entered) {
    gStartGate.Close();
    gStartGateEntered = entered;
    TestProbe::Set(&HoldWorkerStart);
  }
  ~WorkerStartHeld() {
    TestProbe::Set(nullptr);
    gStartGateEntered = nullptr;
    gStartGate.Open();
    // The one dispatcher hands items out in turn: once a later item has run, it has left any
    // call of the probe it had begun, and the next test's closed gate cannot catch it.
    Counter passed;
    if (VelmThreadPoolPush(&CountOnce, &passed) == 0) passed.WaitFor(1);
  }
};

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
  ReleasedAtEnd released(record);
  ASSERT_EQ(PushRecordAndWait(record), 0);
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
  ReleasedAtEnd released(record);
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(PushRecordAndWait(record), 0);
  // Every item is running at once before any of them is allowed to finish.
  EXPECT_TRUE(record.started.WaitFor(kItems));
  EXPECT_GE(Pool()->GetBusyThreadCount(), kItems);
  record.release.Add();
  EXPECT_TRUE(record.finished.WaitFor(kItems));
}

std::atomic<int> gWorkersMade{0};
void CountWorkerMade(TestProbe::Step step, CFStringRef) {
  if (step == TestProbe::Step::kWorkerStart) ++gWorkersMade;
}

TEST(CBaseThreadPool, AnIdleWorkerTakesTheNextItem) {
  RunOneItemToIdle();
  // Counts the workers the dispatcher makes. The pool's thread count is no measure: the monitor
  // may end workers left idle by earlier tests meanwhile.
  gWorkersMade = 0;
  TestProbeSupport::ProbeSet counting(&CountWorkerMade);
  for (int i = 0; i < 5; ++i) {
    Counter done;
    ASSERT_EQ(VelmThreadPoolPush(&CountOnce, &done), 0);
    ASSERT_TRUE(done.WaitFor(1));
    ASSERT_TRUE(Eventually([&] { return Pool()->GetIdleThreadCount() >= 1; }));
  }
  EXPECT_EQ(gWorkersMade.load(), 0);
}

TEST(CBaseThreadPool, IdleWorkersEndAfterTwentySecondsNotBefore) {
  constexpr int kItems = 3;
  Record record;
  ReleasedAtEnd released(record);
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(PushRecordAndWait(record), 0);
  ASSERT_TRUE(record.started.WaitFor(kItems));
  // The workers finish after this time and are idle before the next one, however long each
  // step takes on a loaded machine.
  const double releasedAt = CBaseThread::MonotonicSeconds();
  record.release.Add();
  ASSERT_TRUE(record.finished.WaitFor(kItems));
  ASSERT_TRUE(Eventually([&] { return Pool()->GetBusyThreadCount() == 0; }));
  const double idle = CBaseThread::MonotonicSeconds();

  // Idle for at most 19 s: every worker that just finished survives.
  Pool()->RemoveUnusedThreads(releasedAt + 19.0);
  const CFIndex survivors = Pool()->GetIdleThreadCount();
  EXPECT_GE(survivors, kItems);
  const int threadsBefore = ProcessThreadCount();

  // Idle for at least 25 s: all of them are ended, and their threads exit.
  Pool()->RemoveUnusedThreads(idle + 25.0);
  EXPECT_EQ(Pool()->GetIdleThreadCount(), 0);
  EXPECT_EQ(Pool()->GetThreadCount(), Pool()->GetBusyThreadCount());
  EXPECT_TRUE(Eventually([&] { return ProcessThreadCount() <= threadsBefore - survivors; }));

  // Work pushed afterwards gets a new worker.
  Counter done;
  ASSERT_EQ(VelmThreadPoolPush(&CountOnce, &done), 0);
  EXPECT_TRUE(done.WaitFor(1));
}

// The dispatcher makes a new worker's thread holding none of the pool's locks: while it is
// held inside that, Push and the counts return and the item waits for the next worker.
TEST(CBaseThreadPool, PushDoesNotWaitWhileAWorkerIsBeingMade) {
  Record held;
  Counter later;
  Counter returned;
  std::atomic<CFIndex> workers{-1};
  // Destroyed in reverse: the pusher is joined, the gate opened, then every held item released
  // and waited for, however the test ends.
  ReleasedAtEnd released(held);
  std::jthread pusher;
  {
    WorkerStartHeld probe(&held.started);
    // Blocking items take the idle workers; the first one that needs a new worker stops the
    // dispatcher in the probe, which raises started once the gate has counted it.
    while (gStartGate.Entered() == 0) {
      ASSERT_EQ(PushRecordAndWait(held), 0);
      ASSERT_TRUE(held.started.WaitFor(held.pushed)) << held.pushed;
    }
    pusher = std::jthread([&] {
      EXPECT_EQ(VelmThreadPoolPush(&CountOnce, &later), 0);
      workers = Pool()->GetThreadCount();
      returned.Add();
    });
    EXPECT_TRUE(returned.WaitFor(1)) << "Push waited on thread creation";
    EXPECT_EQ(later.Value(), 0);  // the line waits behind the worker being made
    gStartGate.Open();
    EXPECT_TRUE(later.WaitFor(1));
  }
  pusher.join();
  EXPECT_GE(workers, held.pushed);
}

// An item may wait for a lock that the test keeps while another thread pushes, reads the
// pool and sees its own item run: no item runs under the pool's locks. Were an item run
// under the pending lock or the workers lock, this would deadlock (the push, or the hand-out
// of the new item, would wait for the blocked item).
TEST(CBaseThreadPool, AnItemMayTakeALockHeldByThoseWhoPush) {
  struct Shared {
    std::mutex outer;
    Counter started;
    Counter done;
    Counter finished;
  } shared;
  auto takesOuter = [](void* context) {
    auto* self = static_cast<Shared*>(context);
    self->started.Add();
    {
      std::lock_guard<std::mutex> lock(self->outer);
      // Pushing under the outer lock orders it before the pending lock here too.
      VelmThreadPoolPush([](void* c) { static_cast<Shared*>(c)->done.Add(); }, self);
    }
    // Raised last, once the item has let go of the test's mutex.
    self->finished.Add();
  };

  Counter ran;
  Counter holderDone;
  std::unique_lock<std::mutex> holding(shared.outer);
  // However the test ends, the item and the one it pushes are done with shared before it goes.
  struct Drained {
    std::unique_lock<std::mutex>& holding;
    Shared& shared;
    bool pushed = false;
    ~Drained() {
      if (holding.owns_lock()) holding.unlock();
      if (pushed) {
        EXPECT_TRUE(shared.finished.WaitFor(1) && shared.done.WaitFor(1));
      }
    }
  } drained{holding, shared};
  ASSERT_EQ(VelmThreadPoolPush(takesOuter, &shared), 0);
  drained.pushed = true;
  ASSERT_TRUE(shared.started.WaitFor(1));
  // The item now waits for the outer lock (or is about to); while the test holds it, another
  // thread pushes more work, reads the pool and sees that work run.
  std::thread holder([&] {
    EXPECT_EQ(VelmThreadPoolPush(&CountOnce, &ran), 0);
    EXPECT_GE(Pool()->GetBusyThreadCount(), 1);
    EXPECT_TRUE(ran.WaitFor(1));
    holderDone.Add();
  });
  EXPECT_TRUE(holderDone.WaitFor(1)) << "the holder of the outer lock waited for the item";
  holding.unlock();
  EXPECT_TRUE(shared.done.WaitFor(1));
  EXPECT_TRUE(shared.finished.WaitFor(1));
  holder.join();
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
}  // namespace c_base_thread_pool_tests
