/*
 * Tests the VelmCondition wait and signal calls used with a VelmMutex. A timed wait runs out with
 * ETIMEDOUT, leaves the mutex held, and gives back its extra reference. A signal wakes every
 * waiter, and the tests also cover reference counting and null refusal. Each test gets a new mutex
 * and condition, which TearDown releases. HeldByCaller checks ownership by trying the lock from a
 * separate thread.
 */
#include "VelmCore/VelmCondition.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "VelmCore/VelmMutex.h"

namespace velm_condition_tests {
namespace {

using Clock = std::chrono::steady_clock;

// Tries the lock from another thread and gives it back straight away, so a failed try means the
// calling side still holds the mutex.
bool HeldByCaller(__VelmMutex* mutex) {
  bool taken = false;
  std::thread([&] {
    taken = VelmMutexTryLock(mutex);
    if (taken) VelmMutexUnlock(mutex);
  }).join();
  return !taken;
}

class VelmConditionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    VelmConditionRelease(fCondition);
    VelmMutexRelease(fMutex);
  }
  __VelmMutex* fMutex = VelmMutexCreate();
  void* fCondition = VelmConditionCreate();
};

TEST_F(VelmConditionTest, TimedWaitRunsOutWithMutexHeldAgain) {
  struct Case {
    unsigned milliseconds;
  };
  // One wait under a second and one over a second.
  for (const Case c : {Case{100}, Case{1250}}) {
    SCOPED_TRACE(c.milliseconds);
    VelmMutexLock(fMutex);
    const auto start = Clock::now();
    EXPECT_EQ(VelmConditionTimedWait(fCondition, fMutex, c.milliseconds), ETIMEDOUT);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    // One millisecond of slack for rounding in the clock reading.
    EXPECT_GE(waited, static_cast<long>(c.milliseconds) - 1);
    EXPECT_TRUE(HeldByCaller(fMutex));
    EXPECT_EQ(VelmMutexRefCount(fMutex), 1);  // the wait's own reference is given back
    VelmMutexUnlock(fMutex);
  }
}

TEST_F(VelmConditionTest, ZeroWaitRunsOutAtOnce) {
  VelmMutexLock(fMutex);
  EXPECT_EQ(VelmConditionTimedWait(fCondition, fMutex, 0), ETIMEDOUT);
  VelmMutexUnlock(fMutex);
}

// The signalling side changes the predicate under the mutex, then signals; every waiter
// wakes (a signal is a broadcast).
TEST_F(VelmConditionTest, SignalWakesEveryWaiter) {
  for (unsigned limit : {static_cast<unsigned>(kVelmWaitForever), 60000u}) {
    SCOPED_TRACE(limit);
    bool ready = false;
    int woken = 0;
    std::thread waiters[3];
    for (auto& waiter : waiters) {
      waiter = std::thread([&] {
        VelmMutexLock(fMutex);
        int result = 0;
        while (!ready && result == 0) result = VelmConditionTimedWait(fCondition, fMutex, limit);
        EXPECT_EQ(result, 0);
        if (ready) ++woken;
        VelmMutexUnlock(fMutex);
      });
    }
    // Gives the waiters time to start waiting. Because ready is set under the mutex and checked
    // before each wait, a late waiter still exits.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    VelmMutexLock(fMutex);
    ready = true;
    EXPECT_EQ(VelmConditionSignal(fCondition), 0);
    VelmMutexUnlock(fMutex);
    for (auto& waiter : waiters) waiter.join();
    // All three waiters saw ready, so the single signal reached every one of them.
    EXPECT_EQ(woken, 3);
  }
}

TEST_F(VelmConditionTest, WaitWithoutLimitReturnsZeroWhenSignalled) {
  bool ready = false;
  std::thread signaller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    VelmMutexLock(fMutex);
    ready = true;
    VelmConditionSignal(fCondition);
    VelmMutexUnlock(fMutex);
  });
  VelmMutexLock(fMutex);
  while (!ready) EXPECT_EQ(VelmConditionWait(fCondition, fMutex), 0);
  EXPECT_TRUE(HeldByCaller(fMutex));
  VelmMutexUnlock(fMutex);
  signaller.join();
}

TEST_F(VelmConditionTest, CountsReferencesAndRefusesNull) {
  EXPECT_EQ(VelmConditionRefCount(fCondition), 1);
  EXPECT_EQ(VelmConditionRetain(fCondition), 2);
  EXPECT_EQ(VelmConditionRelease(fCondition), 1);
  // A null condition or a null mutex is refused with EINVAL.
  EXPECT_EQ(VelmConditionTimedWait(nullptr, fMutex, 10), EINVAL);
  EXPECT_EQ(VelmConditionTimedWait(fCondition, nullptr, 10), EINVAL);
  EXPECT_EQ(VelmConditionSignal(nullptr), EINVAL);
}

}  // namespace
}  // namespace velm_condition_tests
