/*
 * Tests CBaseCore's reference counting through Probe, which counts its own destructions in a
 * counter owned by the test. An object starts at one reference, AddRef and Release return the new
 * count, and the release that reaches zero deletes it. The static callback tables let
 * CoreFoundation arrays and dictionaries hold a reference for each stored entry. CoreRef adds a
 * reference when copied, not when moved, and drops its own when it goes away.
 */
#include "VelmCore/CBaseCore.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <CoreFoundation/CFRef.h>


namespace {

// Counts its destructions and carries a value, so equal contents can be told apart from identity.
class Probe : public CBaseCore {
 public:
  Probe(int value, int* destroyed) : fValue(value), fDestroyed(destroyed) {}
  // Counts through the pointer so the test can check deletion after the object is gone.
  ~Probe() override { ++*fDestroyed; }
  int fValue;

 private:
  int* fDestroyed;
};

TEST(CBaseCore, CountStartsAtOneAndLastReleaseDestroys) {
  int destroyed = 0;
  auto* probe = new Probe(1, &destroyed);
  EXPECT_EQ(probe->RefCount(), 1);
  EXPECT_EQ(probe->AddRef(), 2);
  EXPECT_EQ(probe->Release(), 1);
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(probe->Release(), 0);
  EXPECT_EQ(destroyed, 1);
}

// Four threads each make 10000 AddRef and Release pairs. A final count of 1 with no destruction
// shows no update was lost.
TEST(CBaseCore, ConcurrentAddRefAndReleaseBalance) {
  int destroyed = 0;
  auto* probe = new Probe(1, &destroyed);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([probe] {
      for (int i = 0; i < 10000; ++i) {
        probe->AddRef();
        probe->Release();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(probe->RefCount(), 1);
  EXPECT_EQ(destroyed, 0);
  probe->Release();
  EXPECT_EQ(destroyed, 1);
}

// Initialize returns 0 for both 7 and -1.
TEST(CBaseCore, InitializeAcceptsAnyValue) {
  EXPECT_EQ(CBaseCore::Initialize(7), 0);
  EXPECT_EQ(CBaseCore::Initialize(-1), 0);
}

// Each append adds a reference: two appends of one probe give 3. Removing all entries gives back
// both.
TEST(CBaseCore, ArrayHoldsOneReferencePerEntry) {
  int destroyed = 0;
  auto probe = CoreRef<Probe>::Adopt(new Probe(1, &destroyed));
  auto array = CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks));
  CFArrayAppendValue(array, probe.get());
  CFArrayAppendValue(array, probe.get());
  EXPECT_EQ(probe->RefCount(), 3);
  CFArrayRemoveAllValues(array);
  EXPECT_EQ(probe->RefCount(), 1);

  // Freeing the array drops its references; the array may hold the last one.
  CFArrayAppendValue(array, probe.get());
  // Dropping the holder leaves the array with the only reference, and freeing the array then
  // destroys the probe.
  probe = nullptr;
  EXPECT_EQ(destroyed, 0);
  array.reset();
  EXPECT_EQ(destroyed, 1);
}

// stored and twin hold the same value, but only stored is found, since the equal callback returns
// false even for one object.
TEST(CBaseCore, ArraySearchComparesIdentityOnly) {
  int destroyed = 0;
  {
    const auto stored = CoreRef<Probe>::Adopt(new Probe(5, &destroyed));
    const auto twin = CoreRef<Probe>::Adopt(new Probe(5, &destroyed));
    const auto array =
        CFRef<CFMutableArrayRef>::Adopt(CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks));
    CFArrayAppendValue(array, stored.get());
    const CFRange all = CFRangeMake(0, CFArrayGetCount(array));
    EXPECT_TRUE(CFArrayContainsValue(array, all, stored.get()));
    EXPECT_FALSE(CFArrayContainsValue(array, all, twin.get()));
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, all, twin.get()), kCFNotFound);
  }
  // Both probes are destroyed when their holders leave the inner scope.
  EXPECT_EQ(destroyed, 2);
}

// Storing under two keys adds two references. Removing one key and then freeing the dictionary
// each give theirs back.
TEST(CBaseCore, DictionaryValuesAreRetainedAndReleased) {
  int destroyed = 0;
  auto probe = CoreRef<Probe>::Adopt(new Probe(1, &destroyed));
  auto dict = CFRef<CFMutableDictionaryRef>::Adopt(
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &CBaseCore::sDictionaryValueCallbacks));
  CFDictionarySetValue(dict, CFSTR("a"), probe.get());
  CFDictionarySetValue(dict, CFSTR("b"), probe.get());
  EXPECT_EQ(probe->RefCount(), 3);
  CFDictionaryRemoveValue(dict, CFSTR("a"));
  EXPECT_EQ(probe->RefCount(), 2);
  dict.reset();
  EXPECT_EQ(probe->RefCount(), 1);
  probe = nullptr;
  EXPECT_EQ(destroyed, 1);
}

// The retain callback returns its argument after adding a reference, and the release callback
// takes one away.
TEST(CBaseCore, CallbacksDescribeNothingAndNeverCompareEqual) {
  int destroyed = 0;
  const auto probe = CoreRef<Probe>::Adopt(new Probe(1, &destroyed));
  EXPECT_EQ(CBaseCore::sArrayCallbacks.version, 0);
  EXPECT_EQ(CBaseCore::sArrayCallbacks.copyDescription(probe.get()), nullptr);
  EXPECT_FALSE(CBaseCore::sArrayCallbacks.equal(probe.get(), probe.get()));
  EXPECT_EQ(CBaseCore::sDictionaryValueCallbacks.version, 0);
  EXPECT_EQ(CBaseCore::sDictionaryValueCallbacks.copyDescription(probe.get()), nullptr);
  EXPECT_FALSE(CBaseCore::sDictionaryValueCallbacks.equal(probe.get(), probe.get()));
  EXPECT_EQ(CBaseCore::sArrayCallbacks.retain(nullptr, probe.get()), probe.get());
  EXPECT_EQ(probe->RefCount(), 2);
  CBaseCore::sDictionaryValueCallbacks.release(nullptr, probe.get());
  EXPECT_EQ(probe->RefCount(), 1);
}

TEST(CBaseCore, HolderReleasesOnEveryPath) {
  int destroyed = 0;
  {
    auto held = CoreRef<Probe>::Adopt(new Probe(1, &destroyed));
    CoreRef<Probe> copy = held;
    EXPECT_EQ(held->RefCount(), 2);
    // Moving passes the reference on without adding one, so the count stays at 2.
    CoreRef<Probe> moved = std::move(copy);
    EXPECT_EQ(held->RefCount(), 2);
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
