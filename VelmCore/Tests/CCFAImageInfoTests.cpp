// Raw-capture information: defaults, the held image, copies that share or duplicate it,
// and null records.
#include <gtest/gtest.h>

#include <functional>

#include "Image/CImageRec.h"
#include "LogCapture.h"
#include "NullArgumentTestSupport.h"
#include "VelmCore/VelmCFAImageInfo.h"
#include "VelmCore/VelmImage.h"

namespace {

// Builds a 3 × 2 single-plane 16-bit gray image in memory, filled with the samples 1 to 6, so that
// copies can be compared by content. The caller owns the one reference this returns.
__VelmImage* MakeImage() {
  __VelmImage* image = nullptr;
  EXPECT_EQ(VelmImageCreateWithParams2({0, 0, 3, 2}, 16, 1, kVelmColorSpaceGray, 0, kVelmImageDataSourceMemory, &image), 0);
  const uint16_t samples[6] = {1, 2, 3, 4, 5, 6};
  // The six samples cover the whole 3 × 2 rect.
  EXPECT_EQ(VelmImageWrite(image, {0, 0, 3, 2}, 0, -1, samples, 0), 0);
  return image;
}

// Also checks the reference counting: the record retains the image it is given, and a copy either
// shares that image or holds its own duplicate.
TEST(CCFAImageInfo, DefaultsTheImageAndCopies) {
  __VelmCFAImageInfo* info = VelmCFAImageInfoCreate();
  EXPECT_EQ(VelmCFAImageInfoGetCurrentVersion(), 2);
  EXPECT_EQ(VelmCFAImageInfoGetVersion(info), 2);
  EXPECT_EQ(VelmCFAImageInfoGetOrientation(info), 0);
  EXPECT_EQ(VelmCFAImageInfoGetPattern(info), 0);
  EXPECT_TRUE(VelmCFAImageInfoGetFixHotPixels(info));
  EXPECT_EQ(VelmCFAImageInfoGetImage(info), nullptr);
  EXPECT_FALSE(VelmCFAImageInfoIsValid(info));

  __VelmImage* image = MakeImage();
  VelmCFAImageInfoSetImage(info, image);
  EXPECT_TRUE(VelmCFAImageInfoIsValid(info));
  EXPECT_EQ(VelmCFAImageInfoGetImage(info), image);
  // The record's retain adds to the reference held here, giving 2. Setting the same image again
  // leaves the count at 2, so re-setting does not retain twice.
  EXPECT_EQ(image->RefCount(), 2);
  VelmCFAImageInfoSetImage(info, image);
  EXPECT_EQ(image->RefCount(), 2);
  VelmCFAImageInfoSetOrientation(info, 6);
  VelmCFAImageInfoSetPattern(info, 3);
  VelmCFAImageInfoSetVersion(info, 9);
  VelmCFAImageInfoSetFixHotPixels(info, false);

  // A shared copy holds the very same image and raises its count to 3. An unshared copy holds an
  // equal duplicate whose only reference is its own. Either way, releasing the copy brings the
  // original back to 2.
  for (bool share : {true, false}) {
    SCOPED_TRACE(share);
    __VelmCFAImageInfo* copy = nullptr;
    ASSERT_EQ(VelmCFAImageInfoCreateCopy(info, share, &copy), 0);
    EXPECT_EQ(VelmCFAImageInfoGetOrientation(copy), 6);
    EXPECT_EQ(VelmCFAImageInfoGetPattern(copy), 3);
    EXPECT_EQ(VelmCFAImageInfoGetVersion(copy), 9);
    EXPECT_FALSE(VelmCFAImageInfoGetFixHotPixels(copy));
    __VelmImage* held = VelmCFAImageInfoGetImage(copy);
    EXPECT_EQ(held == image, share);
    EXPECT_TRUE(VelmImageEqual(held, image));
    EXPECT_EQ(held->RefCount(), share ? 3 : 1);
    VelmCFAImageInfoRelease(copy);
  }
  EXPECT_EQ(image->RefCount(), 2);
  VelmCFAImageInfoRelease(info);
  // Releasing the record drops its reference; the one left is MakeImage's, released at the end.
  EXPECT_EQ(image->RefCount(), 1);

  // A copy of a record without an image has none; a failed image copy leaves the copy without one.
  __VelmCFAImageInfo* bare = VelmCFAImageInfoCreate();
  __VelmCFAImageInfo* copy = nullptr;
  ASSERT_EQ(VelmCFAImageInfoCreateCopy(bare, false, &copy), 0);
  EXPECT_FALSE(VelmCFAImageInfoIsValid(copy));
  VelmCFAImageInfoRelease(copy);
  __VelmImage* empty = VelmImageCreate();  // no geometry: its copy cannot be made
  VelmCFAImageInfoSetImage(bare, empty);
  LogCapture log;
  // The failed copy still returns a record, without an image, that the caller must release. The
  // failure is written to the log.
  EXPECT_NE(VelmCFAImageInfoCreateCopy(bare, false, &copy), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(VelmCFAImageInfoIsValid(copy));
  EXPECT_FALSE(log.Lines().empty());
  VelmCFAImageInfoRelease(copy);
  VelmCFAImageInfoRelease(bare);
  VelmImageRelease(empty);
  VelmImageRelease(image);
}

// Each case names an entry point, calls it with a null record and gives the result it must return.
// CreateCopy fails with 1005 whether or not an out pointer is given.
TEST(CCFAImageInfo, NullRecordsAreLogged) {
  __VelmCFAImageInfo* cfa = nullptr;
  const std::vector<NullCase> cases = {
      {"Retain", [] { VelmCFAImageInfoRetain(nullptr); return 0; }, 0},
      {"Release", [] { VelmCFAImageInfoRelease(nullptr); return 0; }, 0},
      {"GetVersion", [] { return VelmCFAImageInfoGetVersion(nullptr); }, 0},
      {"SetVersion", [] { VelmCFAImageInfoSetVersion(nullptr, 1); return 0; }, 0},
      {"GetPattern", [] { return VelmCFAImageInfoGetPattern(nullptr); }, 0},
      {"SetPattern", [] { VelmCFAImageInfoSetPattern(nullptr, 1); return 0; }, 0},
      {"GetOrientation", [] { return VelmCFAImageInfoGetOrientation(nullptr); }, 0},
      {"SetOrientation", [] { VelmCFAImageInfoSetOrientation(nullptr, 1); return 0; }, 0},
      {"GetFixHotPixels", [] { return VelmCFAImageInfoGetFixHotPixels(nullptr); }, 0},
      {"SetFixHotPixels", [] { VelmCFAImageInfoSetFixHotPixels(nullptr, true); return 0; }, 0},
      {"GetImage", [] { return reinterpret_cast<intptr_t>(VelmCFAImageInfoGetImage(nullptr)); }, 0},
      {"SetImage", [] { VelmCFAImageInfoSetImage(nullptr, nullptr); return 0; }, 0},
      {"CreateCopy", [&] { return VelmCFAImageInfoCreateCopy(nullptr, true, &cfa); }, 1005},
      {"CreateCopy out", [] { return VelmCFAImageInfoCreateCopy(nullptr, true, nullptr); }, 1005},
  };
  ExpectNullCases(cases);
  EXPECT_EQ(cfa, nullptr);
  LogCapture log;
  // IsValid on a null record returns false without logging, unlike the entry points above.
  EXPECT_FALSE(VelmCFAImageInfoIsValid(nullptr));
  EXPECT_TRUE(log.Lines().empty());
}

}  // namespace
