/*
 * Checks core CoreFoundation object behaviour: retain counts that stay exact under threads,
 * constant strings that are shared and unaffected by release, equality and hashing across a
 * created string and a constant one, and how the CFRef holder adopts, copies and moves references.
 */
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>
#include <CoreFoundation/CoreFoundation.h>

#include <thread>
#include <vector>

TEST(CFBase, RetainCountsAcrossThreads) {
  const auto held = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "counted", kCFStringEncodingUTF8));
  const CFStringRef str = held.get();
  ASSERT_NE(str, nullptr);
  EXPECT_EQ(CFGetRetainCount(str), 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([str] {
      // Four threads each take and give back 10,000 references at the same time. The count returns
      // to exactly 1 only if retain and release update it without lost writes.
      for (int i = 0; i < 10000; ++i) CFRetain(str);
      for (int i = 0; i < 10000; ++i) CFRelease(str);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(CFGetRetainCount(str), 1);
}

TEST(CFBase, ConstantStringsAreImmortalAndShared) {
  CFStringRef a = CFSTR("constant");
  CFStringRef b = CFSTR("constant");
  EXPECT_EQ(a, b);
  // Releasing a constant string must not change its count, so two extra releases leave it as
  // before and still usable.
  const CFIndex before = CFGetRetainCount(a);
  CFRelease(a);
  CFRelease(a);
  EXPECT_EQ(CFGetRetainCount(a), before);
  EXPECT_EQ(CFStringGetLength(a), 8);
  EXPECT_STREQ(CFStringGetCStringPtr(a, kCFStringEncodingUTF8), "constant");
}

TEST(CFBase, EqualAndHashAcrossObjects) {
  // A non-ASCII UTF-8 literal checks that a created string and a constant string with the same
  // bytes compare equal and hash alike.
  CFRef<CFStringRef> a = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "x\xC3\xA9", kCFStringEncodingUTF8));
  EXPECT_TRUE(CFEqual(a, CFSTR("x\xC3\xA9")));
  EXPECT_EQ(CFHash(a), CFHash(CFSTR("x\xC3\xA9")));
  EXPECT_FALSE(CFEqual(a, CFSTR("x")));
  EXPECT_FALSE(CFEqual(a, kCFNull));
  EXPECT_EQ(CFGetTypeID(a), CFStringGetTypeID());
  EXPECT_EQ(CFGetTypeID(kCFNull), CFNullGetTypeID());
}

TEST(CFBase, HolderBalancesReferences) {
  CFStringRef raw = CFStringCreateWithCString(nullptr, "held", kCFStringEncodingUTF8);
  {
    CFRef<CFStringRef> adopted = CFRef<CFStringRef>::Adopt(raw);
    EXPECT_EQ(CFGetRetainCount(raw), 1);
    CFRef<CFStringRef> copy = adopted;
    EXPECT_EQ(CFGetRetainCount(raw), 2);
    CFRef<CFStringRef> moved = std::move(copy);
    EXPECT_EQ(CFGetRetainCount(raw), 2);
    // Counts: Adopt takes no reference (1), the copy adds one (2), the move transfers it (still
    // 2), and this manual retain makes 3. Leaving the scope releases adopted and moved (the
    // moved-from copy holds nothing), giving 1, which the explicit release below gives back.
    CFRetain(raw);
  }
  EXPECT_EQ(CFGetRetainCount(raw), 1);
  CFRelease(raw);
}
