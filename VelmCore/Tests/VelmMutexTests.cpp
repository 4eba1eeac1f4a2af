#include "VelmCore/VelmMutex.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "Base/CBaseMutex.h"
#include "Base/StMutexLocker.h"

namespace {

bool TryLockFromOtherThread(__VelmMutex* mutex) {
  bool taken = false;
  std::thread([&] {
    taken = VelmMutexTryLock(mutex);
    if (taken) VelmMutexUnlock(mutex);
  }).join();
  return taken;
}

TEST(VelmMutex, RecursiveLockIsFreeAfterAsManyUnlocks) {
  __VelmMutex* mutex = VelmMutexCreate();
  EXPECT_EQ(VelmMutexLock(mutex), 0);
  EXPECT_EQ(VelmMutexLock(mutex), 0);
  EXPECT_TRUE(VelmMutexTryLock(mutex));  // the holder may take it again
  EXPECT_EQ(VelmMutexUnlock(mutex), 0);
  EXPECT_EQ(VelmMutexUnlock(mutex), 0);
  EXPECT_FALSE(TryLockFromOtherThread(mutex));
  EXPECT_EQ(VelmMutexUnlock(mutex), 0);
  EXPECT_TRUE(TryLockFromOtherThread(mutex));
  VelmMutexRelease(mutex);
}

// Unlocks a mutex the calling thread does not hold, on purpose: the one misuse the thread
// sanitizer's suppressions name.
[[gnu::noinline]] int UnlockNotHeldOnPurpose(__VelmMutex* mutex) { return VelmMutexUnlock(mutex); }

TEST(VelmMutex, UnlockByNonOwnerFails) {
  __VelmMutex* mutex = VelmMutexCreate();
  EXPECT_EQ(UnlockNotHeldOnPurpose(mutex), EPERM);
  VelmMutexRelease(mutex);
}

TEST(VelmMutex, CountsReferences) {
  __VelmMutex* mutex = VelmMutexCreate();
  EXPECT_EQ(VelmMutexRefCount(mutex), 1);
  EXPECT_EQ(VelmMutexRetain(mutex), 2);
  EXPECT_EQ(VelmMutexRefCount(mutex), 2);
  EXPECT_EQ(VelmMutexRelease(mutex), 1);
  EXPECT_EQ(VelmMutexRelease(mutex), 0);
}

TEST(VelmMutex, NullHandleIsRefused) {
  EXPECT_EQ(VelmMutexLock(nullptr), EINVAL);
  EXPECT_EQ(VelmMutexUnlock(nullptr), EINVAL);
  EXPECT_FALSE(VelmMutexTryLock(nullptr));
  EXPECT_EQ(VelmMutexRefCount(nullptr), 0);
}

TEST(VelmMutex, SerialisesThreads) {
  __VelmMutex* mutex = VelmMutexCreate();
  long counter = 0;
  std::thread threads[4];
  for (auto& thread : threads) {
    thread = std::thread([&] {
      for (int i = 0; i < 20000; ++i) {
        StMutexLocker locker(mutex);
        ++counter;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
  VelmMutexRelease(mutex);
}

TEST(StMutexLocker, HoldsForItsScopeWithoutRetaining) {
  __VelmMutex* mutex = VelmMutexCreate();
  {
    StMutexLocker locker(mutex);
    EXPECT_EQ(VelmMutexRefCount(mutex), 1);
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
    locker.Unlock();
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
    locker.Lock();
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
  }
  EXPECT_TRUE(TryLockFromOtherThread(mutex));
  VelmMutexRelease(mutex);
}

TEST(StMutexLocker, EmptyLockerLocksLaterAndNullIsHarmless) {
  __VelmMutex* mutex = VelmMutexCreate();
  {
    StMutexLocker empty;
    empty.Unlock();
    empty.Lock();
    StMutexLocker nullLocker(nullptr);
    nullLocker.Unlock();

    StMutexLocker later;
    EXPECT_TRUE(TryLockFromOtherThread(mutex));
    later.LockMutex(mutex);
    EXPECT_FALSE(TryLockFromOtherThread(mutex));
  }
  EXPECT_TRUE(TryLockFromOtherThread(mutex));
  VelmMutexRelease(mutex);
}

}  // namespace
