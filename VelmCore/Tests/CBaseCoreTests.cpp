#include "VelmCore/CBaseCore.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>


namespace {

// Counts its destructions and carries a value, so equal contents can be told apart from identity.
class Probe : public CBaseCore {
 public:
  Probe(int value, int* destroyed) : fValue(value), fDestroyed(destroyed) {}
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

TEST(CBaseCore, InitializeAcceptsAnyValue) {
  EXPECT_EQ(CBaseCore::Initialize(7), 0);
  EXPECT_EQ(CBaseCore::Initialize(-1), 0);
}

TEST(CBaseCore, ArrayHoldsOneReferencePerEntry) {
  int destroyed = 0;
  auto* probe = new Probe(1, &destroyed);
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks);
  CFArrayAppendValue(array, probe);
  CFArrayAppendValue(array, probe);
  EXPECT_EQ(probe->RefCount(), 3);
  CFArrayRemoveAllValues(array);
  EXPECT_EQ(probe->RefCount(), 1);

  // Freeing the array drops its references; the array may hold the last one.
  CFArrayAppendValue(array, probe);
  probe->Release();
  EXPECT_EQ(destroyed, 0);
  CFRelease(array);
  EXPECT_EQ(destroyed, 1);
}

TEST(CBaseCore, ArraySearchComparesIdentityOnly) {
  int destroyed = 0;
  auto* stored = new Probe(5, &destroyed);
  auto* twin = new Probe(5, &destroyed);
  CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &CBaseCore::sArrayCallbacks);
  CFArrayAppendValue(array, stored);
  const CFRange all = CFRangeMake(0, CFArrayGetCount(array));
  EXPECT_TRUE(CFArrayContainsValue(array, all, stored));
  EXPECT_FALSE(CFArrayContainsValue(array, all, twin));
  EXPECT_EQ(CFArrayGetFirstIndexOfValue(array, all, twin), kCFNotFound);
  CFRelease(array);
  stored->Release();
  twin->Release();
  EXPECT_EQ(destroyed, 2);
}

TEST(CBaseCore, DictionaryValuesAreRetainedAndReleased) {
  int destroyed = 0;
  auto* probe = new Probe(1, &destroyed);
  CFMutableDictionaryRef dict =
      CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &CBaseCore::sDictionaryValueCallbacks);
  CFDictionarySetValue(dict, CFSTR("a"), probe);
  CFDictionarySetValue(dict, CFSTR("b"), probe);
  EXPECT_EQ(probe->RefCount(), 3);
  CFDictionaryRemoveValue(dict, CFSTR("a"));
  EXPECT_EQ(probe->RefCount(), 2);
  CFRelease(dict);
  EXPECT_EQ(probe->RefCount(), 1);
  probe->Release();
  EXPECT_EQ(destroyed, 1);
}

TEST(CBaseCore, CallbacksDescribeNothingAndNeverCompareEqual) {
  int destroyed = 0;
  auto* probe = new Probe(1, &destroyed);
  EXPECT_EQ(CBaseCore::sArrayCallbacks.version, 0);
  EXPECT_EQ(CBaseCore::sArrayCallbacks.copyDescription(probe), nullptr);
  EXPECT_FALSE(CBaseCore::sArrayCallbacks.equal(probe, probe));
  EXPECT_EQ(CBaseCore::sDictionaryValueCallbacks.version, 0);
  EXPECT_EQ(CBaseCore::sDictionaryValueCallbacks.copyDescription(probe), nullptr);
  EXPECT_FALSE(CBaseCore::sDictionaryValueCallbacks.equal(probe, probe));
  EXPECT_EQ(CBaseCore::sArrayCallbacks.retain(nullptr, probe), probe);
  EXPECT_EQ(probe->RefCount(), 2);
  CBaseCore::sDictionaryValueCallbacks.release(nullptr, probe);
  EXPECT_EQ(probe->RefCount(), 1);
  probe->Release();
}

TEST(CBaseCore, HolderReleasesOnEveryPath) {
  int destroyed = 0;
  {
    auto held = CoreRef<Probe>::Adopt(new Probe(1, &destroyed));
    CoreRef<Probe> copy = held;
    EXPECT_EQ(held->RefCount(), 2);
    CoreRef<Probe> moved = std::move(copy);
    EXPECT_EQ(held->RefCount(), 2);
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
