// Linear image information: defaults, the held proxy data, copies that share or duplicate
// it, and null records.
#include <gtest/gtest.h>

#include <functional>

#include "LogCapture.h"
#include "NullArgumentTestSupport.h"
#include "VelmCore/VelmLinearImageInfo.h"

namespace {

// A new record has the current version (3) and no proxy data, and a copy of it has none either.
TEST(LinearImageInfo, DefaultsTheDataAndCopies) {
  __VelmLinearImageInfo* info = VelmLinearImageInfoCreate();
  EXPECT_EQ(VelmLinearImageInfoGetCurrentVersion(), 3);
  EXPECT_EQ(VelmLinearImageInfoGetVersion(info), 3);
  EXPECT_EQ(VelmLinearImageInfoGetProxyData(info), nullptr);
  __VelmLinearImageInfo* copy = nullptr;
  ASSERT_EQ(VelmLinearImageInfoCreateCopy(info, false, &copy), 0);
  EXPECT_EQ(VelmLinearImageInfoGetProxyData(copy), nullptr);
  VelmLinearImageInfoRelease(copy);

  const UInt8 bytes[] = {1, 2, 3};
  CFDataRef data = CFDataCreate(nullptr, bytes, 3);
  VelmLinearImageInfoSetProxyData(info, data);
  VelmLinearImageInfoSetVersion(info, 7);
  // CFDataCreate leaves one reference with the test, and setting it on the record adds one, making
  // 2.
  EXPECT_EQ(CFGetRetainCount(data), 2);
  // A shared copy holds the very same CFData. An unshared copy holds a separate object with equal
  // bytes. The version, 7, is copied either way.
  for (bool share : {true, false}) {
    SCOPED_TRACE(share);
    ASSERT_EQ(VelmLinearImageInfoCreateCopy(info, share, &copy), 0);
    EXPECT_EQ(VelmLinearImageInfoGetVersion(copy), 7);
    CFDataRef held = VelmLinearImageInfoGetProxyData(copy);
    EXPECT_EQ(held == data, share);
    EXPECT_TRUE(CFEqual(held, data));
    VelmLinearImageInfoRelease(copy);
  }
  VelmLinearImageInfoRelease(info);
  // Releasing the record gives up its reference, back to the test's 1, which the test then
  // releases.
  EXPECT_EQ(CFGetRetainCount(data), 1);
  CFRelease(data);
}

TEST(LinearImageInfo, NullRecordsAreLogged) {
  __VelmLinearImageInfo* linear = nullptr;
  // Functions that return nothing are wrapped to return 0. CreateCopy must return 1005 and leave
  // its out pointer null.
  const std::vector<NullCase> cases = {
      {"Linear Retain", [] { VelmLinearImageInfoRetain(nullptr); return 0; }, 0},
      {"Linear Release", [] { VelmLinearImageInfoRelease(nullptr); return 0; }, 0},
      {"Linear GetVersion", [] { return VelmLinearImageInfoGetVersion(nullptr); }, 0},
      {"Linear SetVersion", [] { VelmLinearImageInfoSetVersion(nullptr, 1); return 0; }, 0},
      {"Linear GetProxyData", [] { return reinterpret_cast<intptr_t>(VelmLinearImageInfoGetProxyData(nullptr)); }, 0},
      {"Linear SetProxyData", [] { VelmLinearImageInfoSetProxyData(nullptr, nullptr); return 0; }, 0},
      {"Linear CreateCopy", [&] { return VelmLinearImageInfoCreateCopy(nullptr, false, &linear); }, 1005},
  };
  ExpectNullCases(cases);
  EXPECT_EQ(linear, nullptr);
}

}  // namespace
