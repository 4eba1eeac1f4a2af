// Image pools: ready images made white and pinned, kept across updates of the same
// geometry, dropped for a new one, handed out unpinned; then new images when empty.
#include <gtest/gtest.h>

#include <vector>

#include "Image/CImageRec.h"
#include "LogCapture.h"
#include "VelmCore/VelmImage.h"
#include "VelmCore/VelmImagePool.h"
#include "VelmCore/VelmRect.h"

namespace {

// Reads the whole image into a buffer of rowBytes × height bytes and returns true only if every
// byte equals value. A failed read counts as a test failure, but the scan still runs over the
// zero-filled buffer.
bool AllBytes(__VelmImage* image, uint8_t value) {
  std::vector<uint8_t> bytes(static_cast<size_t>(VelmImageGetRowBytes(image) * VelmImageGetHeight(image)));
  EXPECT_EQ(VelmImageRead2(image, VelmImageGetBounds(image), 0, -1, bytes.data(), 0, 0), 0);
  for (uint8_t b : bytes)
    if (b != value) return false;
  return true;
}

// Returns the pool's i-th image as a raw pointer without taking a reference, so the pool's count
// stays as it was.
__VelmImage* At(ImagePool* pool, int i) {
  return static_cast<__VelmImage*>(const_cast<void*>(CFArrayGetValueAtIndex(pool->images, i)));
}

TEST(ImagePool, ReadyImagesFollowTheGeometry) {
  __VelmImagePool* pool = VelmImagePoolCreate();
  ASSERT_EQ(VelmImagePoolUpdate(pool, 3, {0, 0, 600, 20}, 8, 3, kVelmColorSpaceRGB, 0), 0);
  ASSERT_EQ(pool->Count(), 3);
  std::vector<__VelmImage*> first;
  for (int i = 0; i < 3; ++i) {
    __VelmImage* image = At(pool, i);
    first.push_back(image);
    // A count of 1 means the pool's array holds the only reference.
    EXPECT_EQ(image->RefCount(), 1);
    EXPECT_EQ(image->keepResident, 1);
    EXPECT_EQ(VelmImageGetDataSourceType(image), kVelmImageDataSourceFile);
    EXPECT_TRUE(VelmImageGetTileLoaded(image, 0, 1));  // pinned: every tile resident
    EXPECT_TRUE(AllBytes(image, 255));
  }
  // The same count and geometry again must reuse the existing images rather than make new ones.
  ASSERT_EQ(VelmImagePoolUpdate(pool, 3, {0, 0, 600, 20}, 8, 3, kVelmColorSpaceRGB, 0), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(At(pool, i), first[i]);  // none made

  // A new width (600 to 50) drops the old images and fills with ones of the new geometry.
  ASSERT_EQ(VelmImagePoolUpdate(pool, 2, {0, 0, 50, 20}, 8, 3, kVelmColorSpaceRGB, 0), 0);
  ASSERT_EQ(pool->Count(), 2);
  EXPECT_EQ(VelmImageGetWidth(At(pool, 0)), 50);
  ASSERT_EQ(VelmImagePoolUpdate(pool, 1, {0, 0, 50, 20}, 8, 3, kVelmColorSpaceRGB, 0), 0);
  EXPECT_EQ(pool->Count(), 2);  // more than asked for stay
  VelmImagePoolRelease(pool);
}

TEST(ImagePool, AcquireHandsOutReadyImagesUnpinnedThenNewOnes) {
  VelmImageSetDefaultDataSourceType(kVelmImageDataSourceMemory);
  __VelmImagePool* pool = VelmImagePoolCreate();
  ASSERT_EQ(VelmImagePoolUpdate(pool, 1, {0, 0, 8, 4}, 16, 4, kVelmColorSpaceRGB, 1), 0);
  __VelmImage* ready = At(pool, 0);
  __VelmImage* out = nullptr;
  ASSERT_EQ(VelmImagePoolAcquire(pool, &out), 0);
  EXPECT_EQ(out, ready);
  EXPECT_EQ(out->RefCount(), 1);  // the pool no longer knows it
  EXPECT_EQ(out->keepResident, 0);
  EXPECT_EQ(pool->Count(), 0);
  EXPECT_TRUE(AllBytes(out, 255));

  __VelmImage* fresh = nullptr;
  // With the pool empty, Acquire makes a new image from the geometry of the last update.
  ASSERT_EQ(VelmImagePoolAcquire(pool, &fresh), 0);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, out);
  EXPECT_EQ(fresh->keepResident, 0);
  EXPECT_TRUE(VelmRectEqual(VelmImageGetBounds(fresh), {0, 0, 8, 4}));
  EXPECT_EQ(VelmImageGetTransparency(fresh), 1);
  EXPECT_EQ(VelmImageGetDataSourceType(fresh), kVelmImageDataSourceMemory);
  VelmImageRelease(out);
  VelmImageRelease(fresh);

  // An image the default store cannot make ends the filling with its status.
  VelmImageSetDefaultDataSourceType(kVelmImageDataSourceSolidFill);
  // The failure status comes back and nothing is kept.
  EXPECT_EQ(VelmImagePoolUpdate(pool, 2, {0, 0, 8, 4}, 16, 4, kVelmColorSpaceRGB, 1), 1002);
  EXPECT_EQ(pool->Count(), 0);
  // Sets the default back to File, which ReadyImagesFollowTheGeometry expects of pool images.
  VelmImageSetDefaultDataSourceType(kVelmImageDataSourceFile);
  VelmImagePoolRelease(pool);
}

TEST(ImagePool, NullPoolsAreLogged) {
  LogCapture log;
  // A non-null start value shows that Acquire clears out even when the pool is null.
  __VelmImage* out = reinterpret_cast<__VelmImage*>(8);
  EXPECT_EQ(VelmImagePoolAcquire(nullptr, &out), 1005);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(VelmImagePoolUpdate(nullptr, 1, {0, 0, 1, 1}, 8, 1, kVelmColorSpaceGray, 0), 1005);
  VelmImagePoolRetain(nullptr);
  VelmImagePoolRelease(nullptr);
  // Each of the four null-pool calls writes one log line.
  EXPECT_EQ(log.Lines().size(), 4u);
  for (const std::string& line : log.Lines()) EXPECT_NE(line.find("Event (1005)"), std::string::npos);
}

}  // namespace
