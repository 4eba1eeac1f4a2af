/*
 * Tests CBaseTask ordering and reset, and CBaseTaskQueue scheduling, using ProbeTask, which notes
 * what it saw in Run and writes its name to a shared Journal on TaskComplete. Gate holds task
 * bodies back so the tests can fill the queue while a slot is busy. The tests show that the queue
 * numbers keys in push order and runs tasks by priority and then push order across its slots. A
 * push limit makes Push wait, and Stop runs what is still queued with the stop flag set. Removal
 * matches the key object itself, and GPU tasks take numbered slots. The fixture opens the gate
 * before stopping its queue in TearDown.
 */
#include "VelmCore/CBaseTaskQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <CoreFoundation/CFRef.h>

namespace c_base_task_queue_tests {
namespace {

using namespace std::chrono_literals;

constexpr auto kBound = 240s;  // catches a hang only: a sanitised build at a load of 20 on 2 cores

// A shared log of what the tasks did, which tests wait on.
class Journal {
 public:
  // notify_all under the lock wakes every waiter to recheck the count.
  void Add(const std::string& entry) {
    std::lock_guard<std::mutex> lock(fMutex);
    fEntries.push_back(entry);
    fChanged.notify_all();
  }
  // Returns false if the count is not reached within the bound; the predicate form rechecks after
  // spurious wakeups.
  bool WaitForCount(size_t count, std::chrono::milliseconds bound = kBound) {
    std::unique_lock<std::mutex> lock(fMutex);
    return fChanged.wait_for(lock, bound, [&] { return fEntries.size() >= count; });
  }
  // Returns a copy taken under the lock, so callers can inspect it while tasks go on adding.
  std::vector<std::string> Entries() {
    std::lock_guard<std::mutex> lock(fMutex);
    return fEntries;
  }

 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::vector<std::string> fEntries;
};

// Holds tasks back until opened.
class Gate {
 public:
  void Open() {
    std::lock_guard<std::mutex> lock(fMutex);
    fOpen = true;
    fChanged.notify_all();
  }
  // Returns false only if the gate stays shut for the whole of kBound.
  bool WaitOpen() {
    std::unique_lock<std::mutex> lock(fMutex);
    return fChanged.wait_for(lock, kBound, [&] { return fOpen; });
  }

 private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  bool fOpen = false;
};

class ProbeTask : public CBaseTask {
 public:
  ProbeTask(std::string name, Journal* journal, std::function<void(ProbeTask*)> body = {})
      : fName(std::move(name)), fJournal(journal), fBody(std::move(body)) {}

  // The stop flag and slot are captured before the body runs, so they show the state the task was
  // started with.
  int Run() override {
    ++fRuns;
    fStopSeenInRun = GetStop();
    fSlotInRun = GetSlot();
    if (fBody) fBody(this);
    return 0;
  }
  // Completion is what the Journal counts, so tests wait on TaskComplete rather than on Run.
  void TaskComplete() override { fJournal->Add(fName); }

  const std::string fName;
  std::atomic<int> fRuns{0};
  std::atomic<bool> fStopSeenInRun{false};
  // Starts at -2 so it differs from the -1 that a task run without a GPU slot records.
  std::atomic<int> fSlotInRun{-2};

 private:
  Journal* fJournal;
  std::function<void(ProbeTask*)> fBody;
};

using TaskRef = CoreRef<ProbeTask>;

TaskRef MakeTask(const std::string& name, Journal* journal, std::function<void(ProbeTask*)> body = {},
                 UInt32 priority = 0) {
  TaskRef task = TaskRef::Adopt(new ProbeTask(name, journal, std::move(body)));
  task->SetPriority(priority);
  return task;
}

std::string Text(CFStringRef string) {
  if (!string) return "(null)";
  char buffer[256];
  // A string that does not fit the 256-byte buffer, or fails to convert, reads as "(bad)".
  return CFStringGetCString(string, buffer, sizeof buffer, kCFStringEncodingUTF8) ? buffer : "(bad)";
}

template <class Condition>
bool Eventually(Condition condition) {
  for (auto start = std::chrono::steady_clock::now(); !condition();) {
    if (std::chrono::steady_clock::now() - start > kBound) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Takes over a copied array.
CFIndex CountOf(CFArrayRef copied) {
  // Adopts the array returned by a Copy call so its reference is released after counting.
  const auto copy = CFRef<CFArrayRef>::Adopt(copied);
  return CFArrayGetCount(copy);
}

// A queue owned by the test; stopped before it is released.
class CBaseTaskQueueTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The gate opens first so any blocked task can return; Stop returns only after the tasks have
    // run.
    fGate.Open();
    fQueue->Stop();
  }
  // Pushes a task that holds the scheduler (or one slot) until the gate opens, and waits
  // until it runs.
  TaskRef PushBlocker(const std::string& name = "blocker") {
    // The promise is shared so the copied lambda can signal it. Waiting for it ensures the
    // scheduler has taken the blocker before the test pushes more, so the later tasks queue in a
    // known order.
    auto started = std::make_shared<std::promise<void>>();
    std::future<void> running = started->get_future();
    TaskRef blocker = MakeTask(name, &fJournal, [this, started](ProbeTask*) {
      started->set_value();
      fGate.WaitOpen();
    });
    EXPECT_EQ(fQueue->Push(blocker.get()), 0);
    EXPECT_EQ(running.wait_for(kBound), std::future_status::ready);
    return blocker;
  }

  CoreRef<CBaseTaskQueue> fQueue = CoreRef<CBaseTaskQueue>::Adopt(new CBaseTaskQueue());
  Journal fJournal;
  Gate fGate;
};

TEST(CBaseTask, CompareRanksByPriorityThenSubmitTime) {
  struct Case {
    UInt32 priority;
    double time;
    UInt32 otherPriority;
    double otherTime;
    int expected;
  } cases[] = {
      {5, 10, 1, 0, -1}, {1, 0, 5, 10, 1}, {3, 1, 3, 2, -1}, {3, 2, 3, 1, 1}, {3, 2, 3, 2, 0}, {0, 0, 0, 0, 0},
  };
  Journal journal;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.priority << "@" << c.time << " vs " << c.otherPriority << "@" << c.otherTime);
    TaskRef task = MakeTask("a", &journal, {}, c.priority);
    TaskRef other = MakeTask("b", &journal, {}, c.otherPriority);
    task->SetSubmitTime(c.time);
    other->SetSubmitTime(c.otherTime);
    EXPECT_EQ(task->Compare(other.get()), c.expected);
  }
  TaskRef task = MakeTask("a", &journal, {}, 9);
  // Comparing with null gives 0.
  EXPECT_EQ(task->Compare(nullptr), 0);
}

TEST(CBaseTask, ResetRestoresTheStateAtCreation) {
  Journal journal;
  TaskRef task = MakeTask("a", &journal, {}, 4);
  task->SetKey(CFSTR("K-1"));
  task->SetDisplayName(CFSTR("name"));
  task->SetTaskNumber(1);
  task->SetSubmitTime(3);
  task->SetStop(true);
  task->SetGPU(true);
  task->SetSlot(2);
  task->Reset();
  EXPECT_EQ(task->GetKey(), nullptr);
  EXPECT_EQ(task->GetDisplayName(), nullptr);
  // After Reset the task number and slot are back at -1 and every other field is cleared.
  EXPECT_EQ(task->GetTaskNumber(), -1);
  EXPECT_EQ(task->GetSubmitTime(), 0);
  EXPECT_EQ(task->GetPriority(), 0u);
  EXPECT_FALSE(task->GetStop());
  EXPECT_FALSE(task->GetGPU());
  EXPECT_EQ(task->GetSlot(), -1);
}

TEST_F(CBaseTaskQueueTest, OneSlotRunsByPriorityThenPushOrderWithKeysInPushOrder) {
  // The second argument is the push limit, and 0 lets five pushes through while the only slot is
  // busy; the third argument is the slot count.
  fQueue->Initialize(CFSTR("Q"), 0, 1);
  TaskRef blocker = PushBlocker();
  const struct {
    const char* name;
    UInt32 priority;
  } pushes[] = {{"low-1", 1}, {"high-1", 5}, {"mid", 3}, {"high-2", 5}, {"low-2", 1}};
  std::vector<TaskRef> tasks;
  for (const auto& push : pushes) {
    tasks.push_back(MakeTask(push.name, &fJournal, {}, push.priority));
    ASSERT_EQ(fQueue->Push(tasks.back().get()), 0);
  }
  // The count of six includes the running blocker.
  EXPECT_EQ(fQueue->TaskCount(), 6);
  fGate.Open();
  ASSERT_TRUE(fJournal.WaitForCount(6));
  EXPECT_EQ(fJournal.Entries(),
            (std::vector<std::string>{"blocker", "high-1", "high-2", "mid", "low-1", "low-2"}));
  // Keys are "Q-" plus the push number, starting at 0 with the blocker, whatever order the tasks
  // run in.
  EXPECT_EQ(Text(blocker->GetKey()), "Q-0");
  for (size_t i = 0; i < tasks.size(); ++i) {
    EXPECT_EQ(Text(tasks[i]->GetKey()), "Q-" + std::to_string(i + 1));
    EXPECT_EQ(tasks[i]->GetTaskNumber(), static_cast<SInt32>(i + 1));
    EXPECT_EQ(tasks[i]->fRuns, 1);
  }
}

TEST_F(CBaseTaskQueueTest, FourSlotsRunFourAtATime) {
  fQueue->Initialize(CFSTR("Four"), 0, 4);
  std::atomic<int> running{0};
  std::atomic<int> mostAtOnce{0};
  Journal started;
  std::vector<std::unique_ptr<Gate>> gates;
  std::vector<TaskRef> tasks;
  for (int i = 0; i < 8; ++i) {
    gates.push_back(std::make_unique<Gate>());
    Gate* gate = gates.back().get();
    tasks.push_back(MakeTask("t" + std::to_string(i), &fJournal, [&, gate, i](ProbeTask*) {
      // Each task counts itself as running and raises mostAtOnce to that count;
      // compare_exchange_weak reloads seen on failure until mostAtOnce is at least now.
      const int now = ++running;
      int seen = mostAtOnce;
      while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
      started.Add("t" + std::to_string(i));
      gate->WaitOpen();
      --running;
    }));
    ASSERT_EQ(fQueue->Push(tasks.back().get()), 0);
  }
  ASSERT_TRUE(started.WaitForCount(4));
  // The fifth waits for a slot.
  EXPECT_FALSE(started.WaitForCount(5, 200ms));
  // Opening t0's gate frees a slot, and t4, next in push order at equal priority, takes it.
  gates[0]->Open();
  ASSERT_TRUE(started.WaitForCount(5));
  for (auto& gate : gates) gate->Open();
  ASSERT_TRUE(fJournal.WaitForCount(8));
  EXPECT_EQ(mostAtOnce, 4);
  EXPECT_EQ(started.Entries()[4], "t4");
}

TEST_F(CBaseTaskQueueTest, APushBeyondTheLimitWaitsUntilTheSchedulerTakesATask) {
  fQueue->Initialize(CFSTR("Limit"), 2, 1);
  PushBlocker();
  std::vector<TaskRef> tasks;
  for (const char* name : {"a", "b", "c"}) {
    tasks.push_back(MakeTask(name, &fJournal));
    // The third push finds exactly two queued and goes through.
    ASSERT_EQ(fQueue->Push(tasks.back().get()), 0);
  }
  TaskRef late = MakeTask("d", &fJournal);
  auto pushed = std::async(std::launch::async, [&] { return fQueue->Push(late.get()); });
  EXPECT_EQ(pushed.wait_for(200ms), std::future_status::timeout);
  // The blocked push of "d" is not counted: the four are the blocker plus "a", "b" and "c".
  EXPECT_EQ(fQueue->TaskCount(), 4);
  fGate.Open();
  // Once the gate opens, the scheduler takes "a" off the queue, which lets the waiting push
  // through.
  ASSERT_EQ(pushed.wait_for(kBound), std::future_status::ready);
  EXPECT_EQ(pushed.get(), 0);
  ASSERT_TRUE(fJournal.WaitForCount(5));
  EXPECT_EQ(fJournal.Entries(), (std::vector<std::string>{"blocker", "a", "b", "c", "d"}));
}

TEST_F(CBaseTaskQueueTest, AStoppedQueueDropsPushesUntilStartedAgain) {
  fQueue->Initialize(CFSTR("S"), 0, 1);
  fQueue->Stop();
  TaskRef dropped = MakeTask("dropped", &fJournal);
  // A stopped queue accepts the push with status 0 but drops the task, which never runs.
  EXPECT_EQ(fQueue->Push(dropped.get()), 0);
  EXPECT_EQ(fQueue->TaskCount(), 0);
  EXPECT_EQ(fQueue->Start(), 0);
  TaskRef later = MakeTask("later", &fJournal);
  EXPECT_EQ(fQueue->Push(later.get()), 0);
  ASSERT_TRUE(fJournal.WaitForCount(1));
  EXPECT_EQ(fJournal.Entries(), std::vector<std::string>{"later"});
  EXPECT_EQ(dropped->fRuns, 0);
}

TEST_F(CBaseTaskQueueTest, StopReturnsAfterEveryQueuedTaskRanWithItsStopFlag) {
  fQueue->Initialize(CFSTR("Stop"), 0, 1);
  auto started = std::make_shared<std::promise<void>>();
  TaskRef polling = MakeTask("polling", &fJournal, [started](ProbeTask* self) {
    started->set_value();
    // Spins until the queue sets its stop flag, or until kBound has passed.
    for (auto start = std::chrono::steady_clock::now(); !self->GetStop() && std::chrono::steady_clock::now() - start < kBound;)
      std::this_thread::sleep_for(1ms);
  });
  ASSERT_EQ(fQueue->Push(polling.get()), 0);
  // Waiting until the task runs ensures "a", "b" and "c" queue behind it.
  started->get_future().wait();
  std::vector<TaskRef> queued;
  for (const char* name : {"a", "b", "c"}) {
    queued.push_back(MakeTask(name, &fJournal));
    ASSERT_EQ(fQueue->Push(queued.back().get()), 0);
  }
  // Stop raises the stop flag on the running task and then runs every queued task with the flag
  // set before it returns.
  fQueue->Stop();
  EXPECT_EQ(fQueue->TaskCount(), 0);
  EXPECT_EQ(fJournal.Entries().size(), 4u);
  for (const TaskRef& task : queued) {
    EXPECT_EQ(task->fRuns, 1);
    EXPECT_TRUE(task->fStopSeenInRun);
  }
  EXPECT_TRUE(polling->GetStop());
}

TEST_F(CBaseTaskQueueTest, RemoveQueuedTaskNeedsTheTasksOwnKeyObject) {
  fQueue->Initialize(CFSTR("R"), 0, 1);
  PushBlocker();
  TaskRef task = MakeTask("a", &fJournal);
  ASSERT_EQ(fQueue->Push(task.get()), 0);
  CFRef<CFStringRef> equalText =
      CFRef<CFStringRef>::Adopt(CFStringCreateWithFormat(kCFAllocatorDefault, nullptr, CFSTR("%@"), task->GetKey()));
  ASSERT_TRUE(CFEqual(equalText.get(), task->GetKey()));
  ASSERT_NE(equalText.get(), task->GetKey());
  // Removal matches the key object itself, so an equal string that is a different object removes
  // nothing; the count of two is the blocker plus the task.
  fQueue->RemoveQueuedTask(equalText.get());
  EXPECT_EQ(fQueue->TaskCount(), 2);
  fQueue->RemoveQueuedTask(task->GetKey());
  EXPECT_EQ(fQueue->TaskCount(), 1);
  fGate.Open();
  fQueue->Stop();
  EXPECT_EQ(task->fRuns, 0);
}

TEST_F(CBaseTaskQueueTest, RemovingQueuedTasksLeavesTheRunningOne) {
  fQueue->Initialize(CFSTR("R"), 0, 1);
  TaskRef blocker = PushBlocker();
  std::vector<TaskRef> tasks;
  for (const char* name : {"a", "b"}) {
    tasks.push_back(MakeTask(name, &fJournal));
    ASSERT_EQ(fQueue->Push(tasks.back().get()), 0);
  }
  // Only the queued tasks go; the running blocker stays counted.
  fQueue->RemoveQueuedTasksOnly();
  EXPECT_EQ(fQueue->TaskCount(), 1);
  EXPECT_EQ(CountOf(fQueue->GetQueuedTasksCopy()), 0);
  EXPECT_EQ(CountOf(fQueue->GetRunningTasksCopy()), 1);
  fGate.Open();
  // The blocker is the only entry in the journal and the count is zero, so the running blocker has
  // completed by the time this call returns.
  fQueue->RemoveQueuedTasks();
  EXPECT_EQ(fQueue->TaskCount(), 0);
  EXPECT_EQ(fJournal.Entries(), std::vector<std::string>{"blocker"});
  for (const TaskRef& task : tasks) EXPECT_EQ(task->fRuns, 0);
}

TEST_F(CBaseTaskQueueTest, ATaskWaitingForASlotCountsAsRunning) {
  fQueue->Initialize(CFSTR("W"), 0, 2);
  PushBlocker("first");
  PushBlocker("second");
  TaskRef waiting = MakeTask("waiting", &fJournal);
  ASSERT_EQ(fQueue->Push(waiting.get()), 0);
  // With both slots held, the scheduler still takes "waiting" off the queue, and it counts as
  // running before it has run.
  ASSERT_TRUE(Eventually([&] { return CountOf(fQueue->GetQueuedTasksCopy()) == 0; }));
  EXPECT_EQ(CountOf(fQueue->GetRunningTasksCopy()), 3);
  EXPECT_EQ(fQueue->TaskCount(), 3);
  EXPECT_EQ(waiting->fRuns, 0);
  fGate.Open();
  ASSERT_TRUE(fJournal.WaitForCount(3));
  EXPECT_EQ(waiting->fRuns, 1);
}

TEST_F(CBaseTaskQueueTest, GPUTasksTakeTheLowestFreeGPUSlot) {
  fQueue->InitializeWithGPUTasks(CFSTR("G"), 0, 2, 2);
  Journal started;
  auto holding = [&](ProbeTask* self) {
    started.Add(self->fName);
    fGate.WaitOpen();
  };
  TaskRef gpu0 = MakeTask("gpu0", &fJournal, holding);
  TaskRef gpu1 = MakeTask("gpu1", &fJournal, holding);
  TaskRef cpu = MakeTask("cpu", &fJournal, holding);
  gpu0->SetGPU(true);
  gpu1->SetGPU(true);
  for (const TaskRef& task : {gpu0, gpu1, cpu}) ASSERT_EQ(fQueue->Push(task.get()), 0);
  ASSERT_TRUE(started.WaitForCount(3));
  // The GPU tasks take slots 0 and 1 in push order, and the other task records -1.
  EXPECT_EQ(gpu0->fSlotInRun, 0);
  EXPECT_EQ(gpu1->fSlotInRun, 1);
  EXPECT_EQ(cpu->fSlotInRun, -1);
  fGate.Open();
  ASSERT_TRUE(fJournal.WaitForCount(3));
}

TEST_F(CBaseTaskQueueTest, ATaskAlreadyQueuedIsNotQueuedTwice) {
  fQueue->Initialize(CFSTR("D"), 0, 1);
  PushBlocker();
  TaskRef task = MakeTask("a", &fJournal);
  ASSERT_EQ(fQueue->Push(task.get()), 0);
  CFStringRef firstKey = task->GetKey();
  // Pushing a task that is already queued keeps its key and count and leaves it to run only once.
  ASSERT_EQ(fQueue->Push(task.get()), 0);
  EXPECT_EQ(task->GetKey(), firstKey);
  EXPECT_EQ(fQueue->TaskCount(), 2);
  fGate.Open();
  fQueue->Stop();
  EXPECT_EQ(task->fRuns, 1);
}

TEST_F(CBaseTaskQueueTest, PushTasksQueuesAnArrayInOneGo) {
  fQueue->Initialize(CFSTR("P"), 1, 1);
  PushBlocker();
  std::vector<TaskRef> tasks;
  CFRef<CFMutableArrayRef> array =
      CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(kCFAllocatorDefault, 0, &CBaseCore::sArrayCallbacks));
  for (const char* name : {"a", "b", "c", "d"}) {
    tasks.push_back(MakeTask(name, &fJournal));
    CFArrayAppendValue(array.get(), tasks.back().get());
  }
  // Beyond the limit of one queued task, without waiting.
  EXPECT_EQ(fQueue->PushTasks(array.get()), 0);
  EXPECT_EQ(fQueue->TaskCount(), 5);
  fGate.Open();
  ASSERT_TRUE(fJournal.WaitForCount(5));
  EXPECT_EQ(fJournal.Entries(), (std::vector<std::string>{"blocker", "a", "b", "c", "d"}));
}

TEST_F(CBaseTaskQueueTest, DumpQueuedTasksWritesEachQueuedTask) {
  fQueue->Initialize(CFSTR("Dump"), 0, 1);
  PushBlocker();
  TaskRef named = MakeTask("named", &fJournal, {}, 7);
  named->SetDisplayName(CFSTR("Thumbnail"));
  TaskRef plain = MakeTask("plain", &fJournal, {}, 2);
  ASSERT_EQ(fQueue->Push(named.get()), 0);
  ASSERT_EQ(fQueue->Push(plain.get()), 0);
  testing::internal::CaptureStderr();
  fQueue->DumpQueuedTasks();
  // Each queued task gets a line with its key and priority, plus " Name:" only when a display name
  // is set; the running blocker is not listed.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "DumpQueuedTasks - Start\nId: Dump-1, Priority: 7 Name:Thumbnail\nId: Dump-2, Priority: 2\n"
            "DumpQueuedTasks - End\n");
}

TEST(CBaseTaskQueue, ReleasingAStoppedQueueAfterManyShortTasks) {
  Journal journal;
  for (int round = 0; round < 20; ++round) {
    CoreRef<CBaseTaskQueue> queue = CoreRef<CBaseTaskQueue>::Adopt(new CBaseTaskQueue());
    // Rounds alternate between one and three slots.
    queue->Initialize(CFSTR("Short"), 0, round % 2 ? 3 : 1);
    for (int i = 0; i < 10; ++i) {
      // The test's reference is dropped right after Push, yet all 200 tasks complete, so the queue
      // holds tasks until they finish.
      TaskRef task = MakeTask("t", &journal);
      ASSERT_EQ(queue->Push(task.get()), 0);
    }
    queue->Stop();
    EXPECT_EQ(queue->TaskCount(), 0);
  }
  EXPECT_EQ(journal.Entries().size(), 200u);
}

}  // namespace
}  // namespace c_base_task_queue_tests
