#pragma once
// Collection callbacks for tests: values are small integer tokens (never
// dereferenced); retains and releases are counted, and equality compares tokens by
// their tens, so 11 and 12 are equal but not identical. The equal callback fails the
// test when called with identical pointers: identity must be tested first.
#include <gtest/gtest.h>

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <cstdio>

namespace cftest {

struct Counters {
  int retains = 0;
  int releases = 0;
  int equals = 0;
  int hashes = 0;
};

inline Counters gCounters;

inline const void* Token(uintptr_t value) { return reinterpret_cast<const void*>(value); }
inline uintptr_t TokenValue(const void* token) { return reinterpret_cast<uintptr_t>(token); }

inline const void* CountingRetain(CFAllocatorRef, const void* value) {
  ++gCounters.retains;
  return value;
}
inline void CountingRelease(CFAllocatorRef, const void*) { ++gCounters.releases; }
inline Boolean TensEqual(const void* a, const void* b) {
  ++gCounters.equals;
  EXPECT_NE(a, b) << "equal callback called for identical values";
  return TokenValue(a) / 10 == TokenValue(b) / 10;
}
inline CFHashCode TensHash(const void* value) {
  ++gCounters.hashes;
  return TokenValue(value) / 10;
}
inline CFStringRef DescribeToken(const void* value) {
  char text[48];
  std::snprintf(text, sizeof text, "token %lu", static_cast<unsigned long>(TokenValue(value)));
  return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

// Orders tokens by value.
inline CFComparisonResult CompareTokens(const void* a, const void* b, void*) {
  const uintptr_t x = TokenValue(a);
  const uintptr_t y = TokenValue(b);
  return x < y ? kCFCompareLessThan : (x > y ? kCFCompareGreaterThan : kCFCompareEqualTo);
}

// Resets the counters for each test.
class CountingTest : public ::testing::Test {
 protected:
  void SetUp() override { gCounters = Counters{}; }
};

}  // namespace cftest
