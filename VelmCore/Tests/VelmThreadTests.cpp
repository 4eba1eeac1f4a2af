#include "VelmCore/VelmThread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Base/CBaseThread.h"

namespace velm_thread_tests {
namespace {

using Clock = std::chrono::steady_clock;

// Catches a hang only: generous enough for a sanitised build at a load of 20 on 2 cores.
constexpr auto kHangLimit = std::chrono::seconds(240);

int CurrentNice() {
  return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
}

// Runs body on a fresh thread of its own and waits for it.
template <class Body>
void OnFreshThread(Body body) {
  std::thread(body).join();
}

// A thread object that reports its destruction.
class ProbeThread : public CBaseThread {
 public:
  explicit ProbeThread(std::atomic<bool>* destroyed) : fDestroyed(destroyed) {}
  ~ProbeThread() override { fDestroyed->store(true); }

 private:
  std::atomic<bool>* fDestroyed;
};

struct RunRecord {
  std::promise<void> mayReturn;
  std::promise<void> returned;
  std::atomic<int> runs{0};
  std::atomic<bool> destroyedDuringRun{false};
  std::atomic<bool>* destroyed = nullptr;
  __VelmThread* seenThread = nullptr;
  uint32_t threadID = 0;
  int levelAtStart = -1;
  int niceAtStart = 0;
};

void* RecordingProcedure(__VelmThread* thread, void* context) {
  auto* record = static_cast<RunRecord*>(context);
  record->seenThread = thread;
  record->threadID = VelmThreadGetCurrentThreadID();
  record->niceAtStart = CurrentNice();
  record->levelAtStart = CBaseThread::GetPriority();
  record->mayReturn.get_future().wait();
  record->destroyedDuringRun = record->destroyed->load();
  ++record->runs;
  record->returned.set_value();
  return nullptr;
}

TEST(VelmThread, RunsProcedureOnceOnItsOwnThreadAtMinimumLevel) {
  std::atomic<bool> destroyed{false};
  RunRecord record;
  record.destroyed = &destroyed;
  __VelmThread* thread = new ProbeThread(&destroyed);
  ASSERT_EQ(VelmThreadStart(thread, &RecordingProcedure, &record), 0);
  // The creator may let go at once: the running thread keeps the object alive.
  EXPECT_EQ(VelmThreadRelease(thread), 1);
  record.mayReturn.set_value();
  record.returned.get_future().wait();
  for (auto start = Clock::now(); !destroyed && Clock::now() - start < kHangLimit;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

  EXPECT_EQ(record.runs, 1);
  EXPECT_EQ(record.seenThread, thread);
  EXPECT_FALSE(record.destroyedDuringRun);
  EXPECT_TRUE(destroyed);
  EXPECT_NE(record.threadID, VelmThreadGetCurrentThreadID());
  EXPECT_EQ(record.levelAtStart, kVelmThreadPriorityMinimum);
  EXPECT_EQ(record.niceAtStart, CBaseThread::NiceOfPriority(CBaseThread::ProcessPriorityTable().minimum));
}

TEST(VelmThread, StartingTwiceRunsTwoThreads) {
  std::atomic<int> runs{0};
  __VelmThread* thread = VelmThreadCreate();
  auto procedure = [](__VelmThread*, void* context) -> void* {
    ++*static_cast<std::atomic<int>*>(context);
    return nullptr;
  };
  ASSERT_EQ(VelmThreadStart(thread, procedure, &runs), 0);
  ASSERT_EQ(VelmThreadStart(thread, procedure, &runs), 0);
  VelmThreadRelease(thread);
  for (auto start = Clock::now(); runs < 2 && Clock::now() - start < kHangLimit;)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(runs, 2);
}

// One object started twice in a row, many times over: each start's thread runs that
// start's procedure with that start's context, once.
struct DoubleStartRun {
  std::mutex mutex;
  std::condition_variable changed;
  int ran = 0;
  void Ran() {
    std::lock_guard<std::mutex> lock(mutex);
    ++ran;
    changed.notify_all();
  }
  bool WaitFor(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, kHangLimit, [&] { return ran >= count; });
  }
};

struct DoubleStartSlot {
  DoubleStartRun* run = nullptr;
  std::atomic<int> byFirst{0};
  std::atomic<int> bySecond{0};
  std::atomic<__VelmThread*> seen{nullptr};
};

void* FirstStartProcedure(__VelmThread* thread, void* context) {
  auto* slot = static_cast<DoubleStartSlot*>(context);
  slot->seen = thread;
  ++slot->byFirst;
  slot->run->Ran();
  return nullptr;
}

void* SecondStartProcedure(__VelmThread* thread, void* context) {
  auto* slot = static_cast<DoubleStartSlot*>(context);
  slot->seen = thread;
  ++slot->bySecond;
  slot->run->Ran();
  return nullptr;
}

TEST(VelmThread, EachStartRunsItsOwnProcedureWithItsOwnContext) {
  constexpr int kObjects = 100;  // started threads run at the minimum priority: slow on a busy machine
  DoubleStartRun run;
  const auto slots = std::make_unique<DoubleStartSlot[]>(2 * kObjects);
  std::vector<__VelmThread*> objects(kObjects, nullptr);
  // The threads started use the slots: wait for every one of them whatever happens.
  int starts = 0;
  for (int i = 0; i < kObjects && starts == 2 * i; ++i) {
    slots[2 * i].run = &run;
    slots[2 * i + 1].run = &run;
    objects[i] = VelmThreadCreate();
    starts += VelmThreadStart(objects[i], &FirstStartProcedure, &slots[2 * i]) == 0;
    starts += starts == 2 * i + 1 && VelmThreadStart(objects[i], &SecondStartProcedure, &slots[2 * i + 1]) == 0;
  }
  ASSERT_TRUE(run.WaitFor(starts));
  EXPECT_EQ(starts, 2 * kObjects);
  int wrong = 0;
  for (int i = 0; i < starts / 2; ++i) {
    const DoubleStartSlot& first = slots[2 * i];
    const DoubleStartSlot& second = slots[2 * i + 1];
    const bool right = first.byFirst == 1 && first.bySecond == 0 && first.seen == objects[i] &&
                       second.byFirst == 0 && second.bySecond == 1 && second.seen == objects[i];
    if (!right && ++wrong <= 3) ADD_FAILURE() << "object " << i << ": first start ran " << first.byFirst << "/"
                                             << first.bySecond << ", second " << second.bySecond << "/"
                                             << second.byFirst << " (own procedure/other procedure)";
  }
  EXPECT_EQ(wrong, 0);
  for (__VelmThread* object : objects) VelmThreadRelease(object);  // null past a failed start
}

TEST(VelmThread, RetainAndReleaseCount) {
  __VelmThread* thread = VelmThreadCreate();
  EXPECT_EQ(VelmThreadRetain(thread), 2);
  EXPECT_EQ(VelmThreadRelease(thread), 1);
  EXPECT_EQ(VelmThreadRelease(thread), 0);
  EXPECT_NE(VelmThreadStart(nullptr, nullptr, nullptr), 0);
}

TEST(VelmThread, SleepLastsAtLeastTheTimeGiven) {
  for (unsigned ms : {0u, 120u, 1030u}) {
    SCOPED_TRACE(ms);
    const auto start = Clock::now();
    EXPECT_EQ(VelmThreadSleep(ms), 0);
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(ms));
  }
}

TEST(VelmThread, ThreadIdentity) {
  const uint32_t mainID = VelmThreadGetCurrentThreadID();
  EXPECT_EQ(mainID, static_cast<uint32_t>(syscall(SYS_gettid)));
  EXPECT_EQ(VelmProcessGetCurrentThreadID(), mainID);
  EXPECT_TRUE(VelmProcessGetIsMainThread());
  OnFreshThread([&] {
    EXPECT_NE(VelmThreadGetCurrentThreadID(), mainID);
    EXPECT_EQ(VelmProcessGetCurrentThreadID(), VelmThreadGetCurrentThreadID());
    EXPECT_FALSE(VelmProcessGetIsMainThread());
  });
}

TEST(VelmThread, StackBoundsEncloseALocal) {
  auto check = [] {
    int local = 0;
    const auto top = reinterpret_cast<uintptr_t>(VelmThreadGetCurrentThreadBaseAddress());
    const size_t size = VelmThreadGetCurrentThreadStackSize();
    const auto here = reinterpret_cast<uintptr_t>(&local);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(size, CBaseThread::GetCurrentThreadStackSize());
    EXPECT_LT(here, top);
    EXPECT_GE(here, top - size);
  };
  check();
  OnFreshThread(check);
}

TEST(VelmThread, PriorityTableOfAPolicyRange) {
  struct Case {
    int minimum, normal, maximum;
    CBaseThread::PriorityTable expected;
  };
  const Case cases[] = {
      {15, 31, 47, {15, 23, 31, 39, 47}},
      {-19, 0, 20, {-19, -10, 0, 10, 20}},
      {0, 0, 0, {0, 0, 0, 0, 0}},            // halfway values outside the range fall back to normal
      {10, 11, 12, {10, 11, 11, 11, 12}},
      {-19, -19, 20, {-19, -19, -19, 0, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << " " << c.normal << " " << c.maximum);
    const auto table = CBaseThread::MakePriorityTable(c.minimum, c.normal, c.maximum);
    EXPECT_EQ(table.minimum, c.expected.minimum);
    EXPECT_EQ(table.belowNormal, c.expected.belowNormal);
    EXPECT_EQ(table.normal, c.expected.normal);
    EXPECT_EQ(table.aboveNormal, c.expected.aboveNormal);
    EXPECT_EQ(table.maximum, c.expected.maximum);
  }
}

TEST(VelmThread, LevelsAndPrioritiesMapBothWays) {
  const auto table = CBaseThread::MakePriorityTable(15, 31, 47);
  struct Case {
    int level;
    int priority;
  };
  for (const Case c : {Case{0, 15}, Case{1, 23}, Case{2, 31}, Case{3, 39}, Case{4, 47}}) {
    EXPECT_EQ(CBaseThread::PriorityOfLevel(table, c.level), c.priority);
    EXPECT_EQ(CBaseThread::LevelOfPriority(table, c.priority), c.level);
  }
  EXPECT_EQ(CBaseThread::LevelOfPriority(table, 30), 2);
  for (int level : {5, 7, -1, -100}) EXPECT_EQ(CBaseThread::PriorityOfLevel(table, level), 31);
}

// Every level, set on a fresh thread, is recorded and applied as a nice value. A nice
// value below the current one needs privilege; without it the thread stays where it is.
TEST(VelmThread, SetPriorityRecordsAndAppliesEachLevel) {
  const auto& table = CBaseThread::ProcessPriorityTable();
  const bool mayLower = geteuid() == 0;
  for (int level = 0; level <= 4; ++level) {
    SCOPED_TRACE(level);
    OnFreshThread([&] {
      const int niceBefore = CurrentNice();
      VelmThreadSetPriority(level);
      const int wanted = CBaseThread::NiceOfPriority(CBaseThread::PriorityOfLevel(table, level));
      if (wanted >= niceBefore || mayLower) {
        EXPECT_EQ(CurrentNice(), wanted);
      } else {
        EXPECT_EQ(CurrentNice(), niceBefore);
      }
      EXPECT_EQ(CBaseThread::GetPriority(), level);
      EXPECT_EQ(VelmThreadSetPriority(level), level);
    });
  }
}

TEST(VelmThread, UnknownLevelsMeanNormal) {
  OnFreshThread([] {
    EXPECT_EQ(VelmThreadSetPriority(0), kVelmThreadPriorityNormal);  // a fresh thread starts at normal
    EXPECT_EQ(VelmThreadSetPriority(7), kVelmThreadPriorityMinimum);
    EXPECT_EQ(VelmThreadSetPriority(1), kVelmThreadPriorityNormal);
    EXPECT_EQ(VelmThreadSetPriority(-1), kVelmThreadPriorityBelowNormal);
    EXPECT_EQ(CBaseThread::GetPriority(), kVelmThreadPriorityNormal);
    if (geteuid() == 0) {
      EXPECT_EQ(CurrentNice(), CBaseThread::NiceOfPriority(CBaseThread::ProcessPriorityTable().normal));
    }
  });
}

// Drops root in a child process, with the given RLIMIT_NICE, after moving to the minimum
// level; then asks for the maximum level and checks where the thread ends up.
bool UnprivilegedRaise(rlim_t niceLimit, int expectedNice) {
  bool ok = true;
  VelmThreadSetPriority(kVelmThreadPriorityMinimum);
  const rlimit limit{niceLimit, niceLimit};
  ok &= setrlimit(RLIMIT_NICE, &limit) == 0;
  ok &= setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0;
  VelmThreadSetPriority(kVelmThreadPriorityMaximum);
  ok &= CurrentNice() == expectedNice;
  ok &= CBaseThread::GetPriority() == kVelmThreadPriorityMaximum;
  ok &= VelmThreadSetPriority(kVelmThreadPriorityNormal) == kVelmThreadPriorityMaximum;
  if (!ok) fprintf(stderr, "nice %d, expected %d\n", CurrentNice(), expectedNice);
  return ok;
}

// Without privilege a thread may raise its nice value but not lower it again, except as
// far as RLIMIT_NICE allows: the higher level is recorded and applied only that far.
TEST(VelmThreadDeathTest, UnprivilegedThreadLowersNiceOnlyAsFarAsAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to drop privileges in a child";
  const auto& table = CBaseThread::ProcessPriorityTable();
  const int minimumNice = CBaseThread::NiceOfPriority(table.minimum);
  const int maximumNice = CBaseThread::NiceOfPriority(table.maximum);
  // No allowance: the thread stays at the minimum level's nice value.
  EXPECT_EXIT(_exit(UnprivilegedRaise(0, minimumNice) ? 0 : 1), testing::ExitedWithCode(0), "");
  // An allowance of n lets nice go down to 20 - n (only where the hard limit lets the
  // child keep one).
  rlimit current{};
  getrlimit(RLIMIT_NICE, &current);
  const rlim_t allowance = current.rlim_max == RLIM_INFINITY ? 30 : std::min<rlim_t>(current.rlim_max, 30);
  if (allowance > 0) {
    const int floor = 20 - static_cast<int>(allowance);
    EXPECT_EXIT(_exit(UnprivilegedRaise(allowance, std::max(maximumNice, floor)) ? 0 : 1),
                testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace velm_thread_tests
