// The image record: derived sizes, lifecycle, the sample rules of transfers, blits,
// fills, copies, conversions and the raw dump, on a small contiguous test store.
#include <gtest/gtest.h>

#include <CoreFoundation/CFRef.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "TestImageRec.h"
#include "TestRoot.h"
#include "VelmCore/VelmFileMgr.h"

namespace c_image_rec_tests {
namespace {

using namespace VelmTest;
using Image = CoreRef<TestImageRec>;

// The result owns the new record through Adopt; x and y set the origin of the bounds and w and h
// its size, so pixel accessors take coordinates in that frame.
Image Make(int w, int h, int depth, int planes, VelmColorSpaceType space = kVelmColorSpaceRGB, int alpha = 0,
           int x = 0, int y = 0) {
  return Image::Adopt(TestImageRec::Make(_VelmRect{x, y, w, h}, depth, planes, space, alpha));
}

// Fills an 8-bit image with a pattern that differs in every byte of a row and column.
void Pattern8(TestImageRec* image) {
  // Each byte is i * 7 + i / 13 cut to 8 bits; for example i = 13 gives 91 + 1 = 92.
  for (size_t i = 0; i < image->fPixels.size(); ++i) image->fPixels[i] = static_cast<uint8_t>(i * 7 + i / 13);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // The search restarts one character after each hit, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// ---------------------------------------------------------------- sizes and lifecycle

struct SizeCase {
  int width, depth, planes, alpha;
  // planeBytes is the bytes of one sample, colBytes the bytes of one pixel and rowBytes the bytes
  // of one row.
  int planeBytes;
  int64_t colBytes, rowBytes;
  int hiPlane;
};

TEST(CImageRec, InitializeDerivesSizes) {
  // 100 pixels at 16 bits with four planes give 2 bytes a sample, 8 bytes a pixel and 800 bytes a
  // row; a 13-pixel 1-bit row packs into 2 bytes and an 8-pixel one into 1.
  const SizeCase cases[] = {
      {100, 8, 4, 1, 1, 4, 400, 3},
      {100, 16, 4, 1, 2, 8, 800, 3},
      {100, 32, 3, 0, 4, 12, 1200, 2},
      {13, 1, 1, 0, 0, 0, 2, 0},  // 1-bit masks: packed bits, no per-pixel sizes
      {8, 1, 1, 0, 0, 0, 1, 0},
  };
  for (const SizeCase& c : cases) {
    // The trace label joins width and depth, for example 10016 for the 100-pixel 16-bit case.
    SCOPED_TRACE(c.width * 100 + c.depth);
    Image image = Make(c.width, 50, c.depth, c.planes, kVelmColorSpaceRGB, c.alpha);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->planeBytes, c.planeBytes);
    EXPECT_EQ(image->colBytes, c.colBytes);
    EXPECT_EQ(image->rowBytes, c.rowBytes);
    EXPECT_EQ(image->loPlane, 0);
    EXPECT_EQ(image->hiPlane, c.hiPlane);
    EXPECT_EQ(image->depth, c.depth);
    EXPECT_EQ(image->padding, -2);
    EXPECT_EQ(image->dataSourceType, kVelmImageDataSourceMemory);
    // The size is height times rowBytes, for example 50 * 1200 = 60000 bytes for the 32-bit RGB
    // case.
    EXPECT_EQ(image->size, 50 * c.rowBytes);
  }
}

struct BadInitCase {
  const char* what;
  _VelmRect rect;
  int depth, planes;
  VelmErrorStatus expected;
};

TEST(CImageRec, InitializeRefusesBadGeometry) {
  // In the last case 2^31 * 2^31 pixels times 4 bytes times 2^30 planes comes to 2^94 bytes, more
  // than 64 bits can hold.
  const BadInitCase cases[] = {
      {"height 0", {0, 0, 10, 0}, 8, 3, kVelmErrBadParameter},
      {"width 0", {0, 0, 0, 10}, 8, 3, kVelmErrBadParameter},
      {"negative width", {0, 0, -4, 10}, 8, 3, kVelmErrBadParameter},
      {"depth 12", {0, 0, 10, 10}, 12, 3, kVelmImageErrUnsupportedDepth},
      {"no planes", {0, 0, 10, 10}, 8, 0, kVelmErrBadParameter},
      {"bytes beyond 64 bits", {0, 0, 0x7fffffff, 0x7fffffff}, 32, 0x40000000, kVelmErrBadParameter},
  };
  for (const BadInitCase& c : cases) {
    SCOPED_TRACE(c.what);
    LogCapture log;
    auto image = Image::Adopt(new TestImageRec);
    EXPECT_EQ(image->Initialize(c.rect, c.depth, c.planes, kVelmColorSpaceRGB, 0, kVelmImageDataSourceMemory, true),
              c.expected);
    // Each refusal logs exactly one "Event (code)" line carrying the same status it returns.
    EXPECT_EQ(Count(log.All(), "Event (" + std::to_string(c.expected) + ")"), 1u);
    // A refused Initialize leaves no pixel storage behind.
    EXPECT_TRUE(image->fPixels.empty());
  }
}

TEST(CImageRec, InternalIDsAreConsecutive) {
  Image a = Make(4, 4, 8, 1), b = Make(4, 4, 8, 1);
  EXPECT_GE(a->internalID, 1);
  // Each record made takes the next ID, so two records made back to back differ by one.
  EXPECT_EQ(b->internalID, a->internalID + 1);
}

TEST(CImageRec, AdapterHoldsOneReferenceAndPointsBack) {
  Image image = Make(4, 4, 8, 3), first = Make(4, 4, 8, 3), second = Make(4, 4, 8, 3);
  image->SetImageAdapter(first.get());
  // The count of 2 is the test's own reference plus the one the image now holds.
  EXPECT_EQ(first->RefCount(), 2);
  EXPECT_EQ(first->adapterSource, image.get());
  image->SetImageAdapter(second.get());
  // Setting a second adapter releases the first one, which falls back to the test's single
  // reference.
  EXPECT_EQ(first->RefCount(), 1);
  EXPECT_EQ(second->RefCount(), 2);
  EXPECT_EQ(second->adapterSource, image.get());
  EXPECT_EQ(image->imageAdapter.get(), second.get());
}

TEST(CImageRec, NameIsRetainedAndReplaced) {
  Image image = Make(4, 4, 8, 3);
  CFRef<CFStringRef> name = CFRef<CFStringRef>::Adopt(CFStringCreateWithCString(nullptr, "n", kCFStringEncodingUTF8));
  image->SetName(name.get());
  // The count of 2 is the test's reference plus the one SetName took; clearing the name gives it
  // back.
  EXPECT_EQ(CFGetRetainCount(name.get()), 2);
  image->SetName(nullptr);
  EXPECT_EQ(CFGetRetainCount(name.get()), 1);
}

TEST(CImageRec, TrackingStaysDisabled) {
  Image a = Make(4, 4, 8, 3), b = Make(4, 4, 8, 3);
  // No images are counted until AddImage is called, and ResetImageTracking sets the count back to
  // zero.
  EXPECT_EQ(CImageRec::GetTotalImages(), 0);
  CImageRec::AddImage(a.get());
  EXPECT_EQ(CImageRec::GetTotalImages(), 1);
  CImageRec::ResetImageTracking();
  EXPECT_EQ(CImageRec::GetTotalImages(), 0);
}

TEST(CImageRec, StoreDefaults) {
  Image image = Make(4, 4, 8, 3);
  // The tile pointer starts non-null and is never dereferenced, so the null check shows
  // GetNativeTile cleared it while refusing.
  CImageTile* tile = reinterpret_cast<CImageTile*>(1);
  EXPECT_EQ(image->GetNativeTile(0, 0, 0, tile), kVelmErrNotSupported);
  EXPECT_EQ(tile, nullptr);
  EXPECT_EQ(image->Save(nullptr), kVelmErrNotSupported);
  EXPECT_EQ(image->Initialize(static_cast<__VelmStream*>(nullptr)), kVelmErrNotSupported);
  EXPECT_TRUE(image->GetTileLoaded(3, 3));
  EXPECT_FALSE(image->TileInUse());
  EXPECT_EQ(image->SetKeepResident(1), 0);
  // SetKeepResident reports success but leaves keepResident at 0.
  EXPECT_EQ(image->keepResident, 0);
  // Starting from the origin (0, 0), the bounds end up at (5, -7).
  image->AdjustOrigin(_VelmPoint{5, -7});
  EXPECT_EQ(image->bounds.x, 5);
  EXPECT_EQ(image->bounds.y, -7);
}

// ---------------------------------------------------------------- sample rules

struct FlagCase {
  const char* what;
  VelmImageIOFlags flags;
  bool writing;
  uint16_t in;     // the source sample (image sample for reads, caller sample for writes)
  uint16_t out;    // the result
  bool narrow;     // the caller's sample is one byte
};

TEST(CImageRec, SixteenBitSampleRules) {
  // When both flags are set, 0x4000 comes back as 0x7FFF, which is the range rule alone and not a
  // byte-swapped value; a written byte 0xAB is widened by repeating it into both halves as 0xABAB.
  const FlagCase cases[] = {
      {"read copy", 0, false, 0x1234, 0x1234, false},
      {"read to 0x8000", kVelmImageIOFFFFTo8000, false, 0xFFFF, 0x8000, false},
      {"read to 0x8000 keeps 0", kVelmImageIOFFFFTo8000, false, 0, 0, false},
      {"read to 0xFFFF", kVelmImageIO8000ToFFFF, false, 0x8000, 0xFFFF, false},
      {"read swap", kVelmImageIOSwapBytes2, false, 0x1234, 0x3412, false},
      {"read high byte", kVelmImageIORead8Bit, false, 0xAB12, 0xAB, true},
      {"first bit decides", kVelmImageIO8000ToFFFF | kVelmImageIOSwapBytes, false, 0x4000, 0x7FFF, false},
      {"write to 0xFFFF", kVelmImageIO8000ToFFFF, true, 0x8000, 0xFFFF, false},
      {"write to 0x8000", kVelmImageIOFFFFTo8000, true, 0xFFFF, 0x8000, false},
      {"write swap", kVelmImageIOSwapBytes, true, 0x00FF, 0xFF00, false},
      {"write widened byte", kVelmImageIOWrite8Bit, true, 0xAB, 0xABAB, true},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Only pixel (1, 0) is transferred, and pixel 0 must stay 0 to show that nothing spilled
    // outside the rectangle.
    Image image = Make(2, 1, 16, 1, kVelmColorSpaceGray);
    const _VelmRect pixel{1, 0, 1, 1};
    if (c.writing) {
      uint8_t buffer[2];
      if (c.narrow) buffer[0] = static_cast<uint8_t>(c.in);
      else memcpy(buffer, &c.in, 2);
      ASSERT_EQ(image->Write(pixel, 0, -1, buffer, -1, c.flags), 0);
      EXPECT_EQ(image->Sample16(1, 0, 0), c.out);
      EXPECT_EQ(image->Sample16(0, 0, 0), 0);
    } else {
      image->SetSample16(1, 0, 0, c.in);
      // The 0xEE bytes show where the read stopped: a one-byte read must leave buffer[1]
      // unchanged.
      uint8_t buffer[3] = {0xEE, 0xEE, 0xEE};
      ASSERT_EQ(image->Read(pixel, 0, -1, buffer, -1, c.flags), 0);
      if (c.narrow) {
        EXPECT_EQ(buffer[0], c.out);
        EXPECT_EQ(buffer[1], 0xEE);  // one byte per caller sample
      } else {
        uint16_t v;
        memcpy(&v, buffer, 2);
        EXPECT_EQ(v, c.out);
      }
    }
  }
}

TEST(CImageRec, RangeRulesRoundTripWithinOneStep) {
  // 0..0x8000 -> 0..0xFFFF -> 0..0x8000 comes back exactly.
  Image image = Make(0x8001, 1, 16, 1, kVelmColorSpaceGray);
  std::vector<uint16_t> in(0x8001), back(0x8001);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint16_t>(i);
  const _VelmRect row{0, 0, 0x8001, 1};
  ASSERT_EQ(image->Write(row, 0, -1, reinterpret_cast<uint8_t*>(in.data()), -1, kVelmImageIO8000ToFFFF), 0);
  // The top value 0x8000 is stored as full scale 0xFFFF.
  EXPECT_EQ(image->Sample16(0x8000, 0, 0), 0xFFFF);
  ASSERT_EQ(image->Read(row, 0, -1, reinterpret_cast<uint8_t*>(back.data()), -1, kVelmImageIOFFFFTo8000), 0);
  EXPECT_EQ(in, back);
}

// The opaque flag is accepted only for RGB with four planes and alpha, at both 8 and 16 bits; a
// refused write leaves every pixel at 0.
TEST(CImageRec, OpaqueFlagNeedsRGBWithAlpha) {
  struct Case {
    VelmColorSpaceType space;
    int planes, alpha;
    VelmErrorStatus expected;
  } cases[] = {{kVelmColorSpaceGray, 2, 1, kVelmErrBadParameter},
               {kVelmColorSpaceRGB, 3, 0, kVelmErrBadParameter},
               {kVelmColorSpaceRGB, 4, 1, kVelmNoErr}};
  for (const Case& c : cases) {
    for (int depth : {8, 16}) {
      SCOPED_TRACE(c.planes * 100 + depth);
      Image image = Make(2, 1, depth, c.planes, c.space, c.alpha);
      // rowBytes covers the whole two-pixel image, for example 8 bytes at 8 bits with four planes.
      std::vector<uint8_t> pixels(static_cast<size_t>(image->rowBytes), 0x11);
      EXPECT_EQ(image->Write(image->bounds, 0, -1, pixels.data(), -1, kVelmImageIOSetOpaque), c.expected);
      if (c.expected) {
        EXPECT_EQ(image->fPixels, std::vector<uint8_t>(pixels.size(), 0));
      } else {
        EXPECT_EQ(image->Byte(1, 0, 0), 0x11);
        EXPECT_EQ(image->Byte(1, 0, 3), 0xFF);  // the last plane made opaque
        if (depth == 16) {
          EXPECT_EQ(image->Sample16(0, 0, 3), 0xFFFF);
        }
      }
    }
  }
}

TEST(CImageRec, PlaneRangeMovesOnlyThosePlanes) {
  Image image = Make(3, 1, 8, 4, kVelmColorSpaceRGB, 1);
  const uint8_t two[6] = {1, 2, 3, 4, 5, 6};
  // With planes 1 to 2 the caller's buffer packs two samples a pixel, so 3 pixels take 6 bytes
  // while planes 0 and 3 stay 0.
  ASSERT_EQ(image->Write(image->bounds, 1, 2, two, -1, 0), 0);
  EXPECT_EQ(image->fPixels, (std::vector<uint8_t>{0, 1, 2, 0, 0, 3, 4, 0, 0, 5, 6, 0}));
  uint8_t back[6] = {};
  ASSERT_EQ(image->Read(image->bounds, 1, 2, back, -1, 0), 0);
  EXPECT_EQ(0, memcmp(back, two, 6));
}

// ---------------------------------------------------------------- blits

TEST(CImageRec, EmptyBlitTouchesNothing) {
  Image src = Make(8, 8, 8, 3), dst = Make(8, 8, 8, 3);
  Pattern8(src.get());
  // A zero-width source rectangle returns 0 and makes no write to the destination.
  EXPECT_EQ(src->Blit(_VelmRect{0, 0, 0, 8}, dst.get(), _VelmRect{0, 0, 8, 8}, 1, kVelmBlitModeDefault, nullptr), 0);
  EXPECT_EQ(dst->writes, 0);
}

TEST(CImageRec, ClippedBlitLogsOnceAndCopiesTheRest) {
  Image src = Make(10, 10, 8, 1, kVelmColorSpaceGray), dst = Make(10, 10, 8, 1, kVelmColorSpaceGray);
  Pattern8(src.get());
  LogCapture log;
  // The source rectangle reaches to (15, 15) on a 10 by 10 image; the blit logs one bounds failure
  // with both rectangles and copies the 5 by 5 part that lies inside.
  ASSERT_EQ(src->Blit(_VelmRect{5, 5, 10, 10}, dst.get(), _VelmRect{0, 0, 5, 5}, 1, kVelmBlitModeNearest, nullptr), 0);
  EXPECT_EQ(Count(log.All(), "Bounds check failure!"), 1u);
  EXPECT_NE(log.All().find("   srcRect  :(x:5 y:5 w:10 h:10 (r:15 b:15))"), std::string::npos);
  EXPECT_NE(log.All().find("   dstBOUNDS:(x:0 y:0 w:10 h:10 (r:10 b:10))"), std::string::npos);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(dst->Byte(x, y, 0), src->Byte(x + 5, y + 5, 0));
  // Pixel (5, 5) lies outside the destination rectangle and keeps its 0.
  EXPECT_EQ(dst->Byte(5, 5, 0), 0);
}

// Appends the progress stage value to the vector given as the callback context; returning 0 lets
// the operation go on.
int RecordStage(__VelmProgress* progress, VelmProgressCmdType) {
  static_cast<std::vector<int>*>(VelmProgressGetContext(progress))->push_back(VelmProgressGetStageValue(progress));
  return 0;
}

TEST(CImageRec, FixedBlitMovesBandsOf512Rows) {
  // The destination's origin (7, 9) differs from the source's, and the copy still matches byte for
  // byte.
  Image src = Make(3, 1000, 8, 1, kVelmColorSpaceGray), dst = Make(3, 1000, 8, 1, kVelmColorSpaceGray, 0, 7, 9);
  Pattern8(src.get());
  std::vector<int> stages;
  __VelmProgress* progress = VelmProgressCreate();
  VelmProgressSetCB(progress, RecordStage, &stages);
  ASSERT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, kVelmBlitModeDefault, progress), 0);
  VelmProgressRelease(progress);
  // 1000 rows move in two bands, the first of 512 rows; the stage values are the rows left before
  // each band, 1000 and then 1000 - 512 = 488.
  EXPECT_EQ(stages, (std::vector<int>{1000, 488}));
  EXPECT_EQ(dst->writes, 2);
  EXPECT_EQ(src->fPixels, dst->fPixels);
}

TEST(CImageRec, CancelledProgressEndsTheBlitUnlogged) {
  Image src = Make(3, 10, 8, 1, kVelmColorSpaceGray), dst = Make(3, 10, 8, 1, kVelmColorSpaceGray);
  __VelmProgress* progress = VelmProgressCreate();
  // Cancel is set before either blit, so both the default and the nearest path return
  // kVelmErrCancelled without logging an event or writing.
  VelmProgressSetCancel(progress, true);
  LogCapture log;
  EXPECT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, kVelmBlitModeDefault, progress), kVelmErrCancelled);
  EXPECT_EQ(src->Blit(src->bounds, dst.get(), _VelmRect{0, 0, 3, 5}, 1, kVelmBlitModeNearest, progress),
            kVelmErrCancelled);
  VelmProgressRelease(progress);
  EXPECT_EQ(log.All().find("Event"), std::string::npos);
  EXPECT_EQ(dst->writes, 0);
}

TEST(CImageRec, WriteErrorEndsTheBlit) {
  Image src = Make(3, 10, 8, 1, kVelmColorSpaceGray), dst = Make(3, 10, 8, 1, kVelmColorSpaceGray);
  // The blit returns the failing write's status unchanged, and each of the two blits stops after
  // its first write, which gives two writes in all.
  dst->failWrites = 1074;
  EXPECT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, kVelmBlitModeDefault, nullptr), 1074);
  EXPECT_EQ(src->Blit(src->bounds, dst.get(), _VelmRect{0, 0, 2, 5}, 1, kVelmBlitModeBilinear, nullptr), 1074);
  EXPECT_EQ(dst->writes, 2);
}

struct NearestCase {
  const char* what;
  int srcH, dstH;
  std::vector<int> rows;  // the source row of each destination row
};

TEST(CImageRec, NearestStretchPicksRows) {
  // Each list names the source row that ends up in every destination row, including the uneven
  // split when doubling two rows to four.
  const NearestCase cases[] = {
      {"halve", 4, 2, {0, 1}},
      {"one row repeated", 1, 3, {0, 0, 0}},
      {"double", 2, 4, {0, 0, 0, 1}},
      {"three to six reaches the last row", 3, 6, {0, 0, 0, 1, 1, 2}},
  };
  for (const NearestCase& c : cases) {
    SCOPED_TRACE(c.what);
    Image src = Make(2, c.srcH, 8, 1, kVelmColorSpaceGray), dst = Make(2, c.dstH, 8, 1, kVelmColorSpaceGray);
    // Row y holds 10 + y, so a destination value minus 10 names the source row it came from.
    for (int y = 0; y < c.srcH; ++y) src->At(0, y)[0] = src->At(1, y)[0] = static_cast<uint8_t>(10 + y);
    ASSERT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, kVelmBlitModeNearest, nullptr), 0);
    std::vector<int> got;
    for (int y = 0; y < c.dstH; ++y) got.push_back(dst->Byte(0, y, 0) - 10);
    EXPECT_EQ(got, c.rows);
  }
}

TEST(CImageRec, NearestStretchPicksColumns) {
  // Sample (x, p) holds 1000 * x + p, so destination column 0 showing 2 in plane 2 came from
  // source column 0, and column 1 showing 1000 in plane 0 came from source column 1.
  Image src = Make(4, 1, 16, 3), dst = Make(2, 1, 16, 3);
  for (int x = 0; x < 4; ++x)
    for (int p = 0; p < 3; ++p) src->SetSample16(x, 0, p, static_cast<uint16_t>(1000 * x + p));
  ASSERT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, kVelmBlitModeNearest, nullptr), 0);
  EXPECT_EQ(dst->Sample16(0, 0, 2), 2);
  EXPECT_EQ(dst->Sample16(1, 0, 0), 1000);
}

struct BilinearCase {
  const char* what;
  int depth, planes;
  VelmBlitMode mode;
};

TEST(CImageRec, BilinearKeepsConstantColourExactly) {
  // Both modes and every depth must keep a flat colour bit-exact, whether shrinking the 16 by 12
  // source to 7 by 5 or enlarging it to 33 by 40.
  const BilinearCase cases[] = {
      {"8-bit RGBA", 8, 4, kVelmBlitModeBilinear}, {"8-bit RGB", 8, 3, kVelmBlitModeDefault},
      {"16-bit RGBA", 16, 4, kVelmBlitModeBilinear}, {"16-bit RGB", 16, 3, kVelmBlitModeBilinear},
      {"16-bit gray", 16, 1, kVelmBlitModeDefault},
  };
  for (const BilinearCase& c : cases) {
    for (const _VelmSize size : {_VelmSize{7, 5}, _VelmSize{33, 40}}) {
      SCOPED_TRACE(std::string(c.what) + " to " + std::to_string(size.width));
      // Alpha is turned on only for the four-plane cases.
      Image src = Make(16, 12, c.depth, c.planes, kVelmColorSpaceRGB, c.planes == 4);
      Image dst = Make(size.width, size.height, c.depth, c.planes, kVelmColorSpaceRGB, c.planes == 4);
      const std::vector<float> colour{0.2f, 0.6f, 1.0f, 0.4f};
      ASSERT_EQ(src->FillColor(colour.data(), 0, -1), 0);
      ASSERT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, c.mode, nullptr), 0);
      for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x)
          ASSERT_EQ(0, memcmp(dst->At(x, y), src->At(0, 0), static_cast<size_t>(src->colBytes))) << x << "," << y;
    }
  }
}

TEST(CImageRec, BilinearHalvingAveragesNeighbours) {
  // 2:1 starts each destination pixel half a pixel in: the result is the mean of a 2 x 2 block.
  Image src = Make(4, 2, 8, 1, kVelmColorSpaceGray), dst = Make(2, 1, 8, 1, kVelmColorSpaceGray);
  const uint8_t values[8] = {0, 100, 200, 40, 20, 60, 80, 120};
  memcpy(src->fPixels.data(), values, 8);
  ASSERT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, kVelmBlitModeBilinear, nullptr), 0);
  EXPECT_EQ(dst->Byte(0, 0, 0), 45);   // (0 + 100 + 20 + 60) / 4
  EXPECT_EQ(dst->Byte(1, 0, 0), 110);  // (200 + 40 + 80 + 120) / 4
}

// The bilinear filter written out from its definition, stepping in Real as the routine
// that serves the image does.
template <typename Real>
std::vector<int> BilinearReference(const std::function<int(int, int, int)>& sample, int srcW, int srcH, int dstW,
                                   int dstH, int samples, int maxValue) {
  std::vector<int> out;
  // The step is how many source pixels one destination pixel covers, for example 37 / 16 = 2.3125
  // across.
  const Real xStep = static_cast<Real>(srcW) / static_cast<Real>(dstW);
  const Real yStep = static_cast<Real>(srcH) / static_cast<Real>(dstH);
  const int last = srcH - 1;
  int r = 0;
  // The first position starts (step - 1) / 2 in, so halving starts at 0.5; when enlarging the
  // start is negative, giving weights outside 0..1, and the final clamp keeps the result in range.
  Real yAcc = (yStep - 1) * static_cast<Real>(0.5);
  for (int d = 0; d < dstH; ++d) {
    // Whole steps move the row, but r stops at last - 1 so that row r + 1 exists; with a single
    // row, last is 0 and both r and b stay 0.
    for (; yAcc > 1; yAcc -= 1) r += r + 1 < last ? 1 : 0;
    const Real fy = yAcc;
    const int b = std::min(r + 1, last);
    int x = 0;
    Real xAcc = (xStep - 1) * static_cast<Real>(0.5);
    for (int i = 0; i < dstW; ++i) {
      // Columns may advance up to the last column, so the right neighbour is clamped to it.
      for (; xAcc > 1; xAcc -= 1) x += x + 1 < srcW ? 1 : 0;
      const int right = std::min(x + 1, srcW - 1);
      const Real fx = xAcc;
      for (int s = 0; s < samples; ++s) {
        const Real a0 = sample(x, r, s), a1 = sample(right, r, s), b0 = sample(x, b, s), b1 = sample(right, b, s);
        // The horizontal and vertical weightings add up to four times the filtered value; halving
        // 0, 100, 20, 60 gives 80 + 10 + 40 + 50 = 180, then 180.5 cut to 180, shifted right by 2
        // gives 45.
        const Real sum = (a1 + b1) * fx + (a0 + b0) * (1 - fx) + (b0 + b1) * fy + (a0 + a1) * (1 - fy) +
                         static_cast<Real>(0.5);
        const int64_t value = static_cast<int64_t>(std::trunc(sum)) >> 2;
        // The result is clamped to the sample range, which matters when enlarging pushes it below
        // 0 or above the maximum.
        out.push_back(static_cast<int>(std::clamp<int64_t>(value, 0, maxValue)));
      }
      xAcc += xStep;
    }
    // The next row starts from the fraction left in this row plus one step.
    yAcc = fy + yStep;
  }
  return out;
}

TEST(CImageRec, BilinearRoutinesFollowTheFilterOnRandomData) {
  struct Case {
    const char* routine;
    int depth, planes, alpha;
    bool singlePrecision;
  } cases[] = {
      {"8-bit four samples", 8, 4, 1, true},   {"8-bit general", 8, 3, 0, false},
      {"16-bit four samples", 16, 4, 1, true}, {"16-bit three samples", 16, 3, 0, true},
      {"16-bit general", 16, 1, 0, false},
  };
  // The pairs shrink both sides, enlarge both sides and mix the two (20 by 3 to 7 by 9).
  const _VelmSize sizes[][2] = {{{37, 29}, {16, 11}}, {{9, 7}, {31, 20}}, {{20, 3}, {7, 9}}};
  // The fixed seed makes the random source pixels repeat on every run.
  std::mt19937 random(7);
  for (const Case& c : cases) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::string(c.routine) + " " + std::to_string(size[0].width) + "x" +
                   std::to_string(size[0].height) + " to " + std::to_string(size[1].width) + "x" +
                   std::to_string(size[1].height));
      const VelmColorSpaceType space = c.planes == 1 ? kVelmColorSpaceGray : kVelmColorSpaceRGB;
      Image src = Make(size[0].width, size[0].height, c.depth, c.planes, space, c.alpha);
      Image dst = Make(size[1].width, size[1].height, c.depth, c.planes, space, c.alpha);
      for (uint8_t& byte : src->fPixels) byte = static_cast<uint8_t>(random());
      ASSERT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, kVelmBlitModeBilinear, nullptr), 0);
      const auto sample = [&](int x, int y, int s) {
        return c.depth == 8 ? src->Byte(x, y, s) : src->Sample16(x, y, s);
      };
      const int maxValue = c.depth == 8 ? 255 : 65535;
      // Routines marked single precision are compared with the float reference and the general
      // ones with double, so rounding must match exactly.
      const std::vector<int> expected =
          c.singlePrecision ? BilinearReference<float>(sample, size[0].width, size[0].height, size[1].width,
                                                       size[1].height, c.planes, maxValue)
                            : BilinearReference<double>(sample, size[0].width, size[0].height, size[1].width,
                                                        size[1].height, c.planes, maxValue);
      std::vector<int> got;
      for (int y = 0; y < size[1].height; ++y)
        for (int x = 0; x < size[1].width; ++x)
          for (int s = 0; s < c.planes; ++s) got.push_back(c.depth == 8 ? dst->Byte(x, y, s) : dst->Sample16(x, y, s));
      EXPECT_EQ(got, expected);
    }
  }
}

TEST(CImageRec, BlitDispatchByMode) {
  struct Case {
    const char* what;
    int depth;
    VelmBlitMode mode;
    VelmErrorStatus expected;
    int writes;
  } cases[] = {
      {"32-bit bilinear does nothing", 32, kVelmBlitModeBilinear, 0, 0},
      {"32-bit default does nothing", 32, kVelmBlitModeDefault, 0, 0},
      {"32-bit nearest", 32, kVelmBlitModeNearest, 0, 3},
      {"bicubic through the warp, in place in memory", 8, kVelmBlitModeBicubic, 0, 0},
      {"unknown mode", 8, static_cast<VelmBlitMode>(9), kVelmErrBadParameter, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Image src = Make(5, 5, c.depth, 1, kVelmColorSpaceGray), dst = Make(3, 3, c.depth, 1, kVelmColorSpaceGray);
    EXPECT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, c.mode, nullptr), c.expected);
    EXPECT_EQ(dst->writes, c.writes);
  }
}

TEST(CImageRec, BlitRefusesDifferentPixelLayouts) {
  Image src = Make(4, 4, 8, 3), dst = Make(4, 4, 8, 4, kVelmColorSpaceRGB, 1);
  // A three-plane source cannot blit into a four-plane destination, and a null destination is
  // refused too; neither call writes anything.
  EXPECT_EQ(src->Blit(src->bounds, dst.get(), dst->bounds, 1, kVelmBlitModeDefault, nullptr), kVelmErrBadParameter);
  EXPECT_EQ(src->Blit(src->bounds, nullptr, dst->bounds, 1, kVelmBlitModeDefault, nullptr), kVelmErrBadParameter);
  EXPECT_EQ(dst->writes, 0);
}

TEST(CImageRec, Blit2PullsFromTheSource) {
  Image src = Make(4, 4, 8, 1, kVelmColorSpaceGray), dst = Make(4, 4, 8, 1, kVelmColorSpaceGray);
  Pattern8(src.get());
  // Blit2 is called on the destination with the source as its argument, so destination rectangle
  // (2, 2, 2, 2) takes source (0, 0, 2, 2) and destination (3, 3) takes source (1, 1).
  ASSERT_EQ(dst->Blit2(_VelmRect{2, 2, 2, 2}, src.get(), _VelmRect{0, 0, 2, 2}, 1, kVelmBlitModeDefault, nullptr), 0);
  EXPECT_EQ(dst->Byte(3, 3, 0), src->Byte(1, 1, 0));
  // GetImage is called on the source and copies its rectangle into the image it is given.
  ASSERT_EQ(src->GetImage(_VelmRect{0, 0, 1, 1}, dst.get()), 0);
  EXPECT_EQ(dst->Byte(0, 0, 0), src->Byte(0, 0, 0));
}

// ---------------------------------------------------------------- fills

TEST(CImageRec, FillSetsEveryByte) {
  Image image = Make(5, 3, 16, 3, kVelmColorSpaceRGB, 0, -2, 4);
  // Fill sets every byte to the value it is given, whatever the depth or origin.
  ASSERT_EQ(image->Fill(0x5A), 0);
  EXPECT_EQ(image->fPixels, std::vector<uint8_t>(image->fPixels.size(), 0x5A));
}

struct TransparentCase {
  const char* what;
  int depth, planes;
  VelmColorSpaceType space;
  std::vector<double> expected;
};

TEST(CImageRec, FillTransparent) {
  const TransparentCase cases[] = {
      {"8-bit RGBA", 8, 4, kVelmColorSpaceRGB, {255, 255, 255, 0}},
      {"16-bit RGBA", 16, 4, kVelmColorSpaceRGB, {65535, 65535, 65535, 0}},
      {"float RGBA", 32, 4, kVelmColorSpaceRGB, {1, 1, 1, 0}},
      {"gray with alpha", 16, 2, kVelmColorSpaceGray, {65535, 65535}},
      {"CMYK keeps its fourth plane", 8, 4, kVelmColorSpaceCMYK, {255, 255, 255, 255}},
  };
  for (const TransparentCase& c : cases) {
    SCOPED_TRACE(c.what);
    Image image = Make(3, 2, c.depth, c.planes, c.space, 1);
    ASSERT_EQ(image->FillTransparent(), 0);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        for (int p = 0; p < c.planes; ++p) {
          const uint8_t* at = image->At(x, y) + p * image->planeBytes;
          double v = 0;
          if (c.depth == 8) v = *at;
          else if (c.depth == 16) v = image->Sample16(x, y, p);
          else {
            float f;
            memcpy(&f, at, 4);
            v = f;
          }
          EXPECT_EQ(v, c.expected[p]);
        }
  }
}

TEST(CImageRec, FillColorPacksAndRefusesBadRanges) {
  Image image = Make(2, 2, 16, 4, kVelmColorSpaceRGB, 1);
  const float colour[] = {0.5f, 0.25f};
  // Planes 1 and 2 take colour[0] and colour[1] while planes 0 and 3 stay 0; 0.25 * 65535 + 0.5 =
  // 16384.25 is cut to 16384.
  ASSERT_EQ(image->FillColor(colour, 1, 2), 0);
  EXPECT_EQ(image->Sample16(1, 1, 0), 0);
  EXPECT_EQ(image->Sample16(1, 1, 1), 32768);  // trunc(0.5 * 65535 + 0.5)
  EXPECT_EQ(image->Sample16(1, 1, 2), 16384);
  EXPECT_EQ(image->Sample16(1, 1, 3), 0);
  // A low plane above the high plane, a high plane past the last index 3, and a null colour are
  // each refused.
  EXPECT_EQ(image->FillColor(colour, 2, 1), kVelmErrBadParameter);
  EXPECT_EQ(image->FillColor(colour, 0, 4), kVelmErrBadParameter);
  EXPECT_EQ(image->FillColor(nullptr, 0, -1), kVelmErrBadParameter);
}

TEST(CImageRec, CheckerboardCells) {
  Image image = Make(16, 16, 16, 3);
  // With cells of 8, cells where (x < 8) equals (y < 8) are full scale in every plane, and the
  // others hold the three given values: 0, 0.5 * 65535 + 0.5 cut to 32768, and 65535.
  ASSERT_EQ(image->FillCheckerboard(8, 0.0f, 0.5f, 1.0f), 0);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool full = (x < 8) == (y < 8);
      SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
      EXPECT_EQ(image->Sample16(x, y, 0), full ? 65535 : 0);
      EXPECT_EQ(image->Sample16(x, y, 1), full ? 65535 : 32768);
      EXPECT_EQ(image->Sample16(x, y, 2), 65535);
    }
  // A cell size of 0 is refused, and a 1-bit mask returns 0 without any write.
  EXPECT_EQ(image->FillCheckerboard(0, 0, 0, 0), kVelmErrBadParameter);
  Image mask = Make(9, 1, 1, 1, kVelmColorSpaceGray);
  EXPECT_EQ(mask->FillCheckerboard(2, 0, 0, 0), 0);
  EXPECT_EQ(mask->writes, 0);
}

// ---------------------------------------------------------------- geometry, copies, conversions

TEST(CImageRec, ResizeCentredKeepsTheMiddle) {
  Image image = Make(100, 100, 8, 1, kVelmColorSpaceGray);
  Pattern8(image.get());
  const std::vector<uint8_t> before = image->fPixels;
  // Shrinking 100 to 50 centred keeps the old pixels from 25 to 74, so new (x, y) holds old (x +
  // 25, y + 25).
  ASSERT_EQ(image->Resize(_VelmRect{0, 0, 50, 50}, kVelmResizeModeCenter), 0);
  EXPECT_EQ(image->rowBytes, 50);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(image->Byte(x, y, 0), before[(y + 25) * 100 + x + 25]);
}

TEST(CImageRec, ResizeCentredPlacesTheWindowFromTheOrigin) {
  struct Case {
    int x, y;      // the image's origin, kept by the new geometry
    int from, to;  // old and new side
    int offset;    // shrinking: where the kept window starts in the old picture;
                   // enlarging: where the old picture lands in the new one
  } cases[] = {{0, 0, 100, 50, 25}, {10, 10, 100, 50, 25}, {-4, 7, 100, 50, 25},
               {0, 0, 4, 8, 2},     {10, 10, 4, 8, 2},     {-4, 7, 4, 8, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " + std::to_string(c.from) + "->" +
                 std::to_string(c.to));
    Image image = Make(c.from, c.from, 8, 1, kVelmColorSpaceGray, 0, c.x, c.y);
    Pattern8(image.get());
    const std::vector<uint8_t> before = image->fPixels;
    ASSERT_EQ(image->Resize(_VelmRect{c.x, c.y, c.to, c.to}, kVelmResizeModeCenter), 0);
    const int side = std::min(c.from, c.to);
    // The offset is half the size difference: (100 - 50) / 2 = 25 when shrinking and (8 - 4) / 2 =
    // 2 when enlarging, and the origin stays where it was.
    const int inOld = c.to < c.from ? c.offset : 0, inNew = c.to < c.from ? 0 : c.offset;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        ASSERT_EQ(image->Byte(c.x + inNew + x, c.y + inNew + y, 0), before[(y + inOld) * c.from + x + inOld])
            << x << "," << y;
      }
    }
    if (c.to > c.from) {
      // The border around an enlarged one-plane image holds 255.
      EXPECT_EQ(image->Byte(c.x, c.y, 0), 255) << "transparent white around it";
    }
  }
}

TEST(CImageRec, ResizeLargerPlacesThePicture) {
  struct Case {
    VelmResizeMode mode;
    int at;  // where the old picture's origin lands
  } cases[] = {{kVelmResizeModeKeep, 0}, {kVelmResizeModeCenter, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Image image = Make(4, 4, 8, 4, kVelmColorSpaceRGB, 1);
    Pattern8(image.get());
    const std::vector<uint8_t> before = image->fPixels;
    ASSERT_EQ(image->Resize(_VelmRect{0, 0, 8, 8}, c.mode), 0);
    // 16 bytes is one row of four 8-bit RGBA pixels.
    EXPECT_EQ(0, memcmp(image->At(c.at, c.at), before.data(), 16));
    const int outside = c.at == 0 ? 7 : 0;
    EXPECT_EQ(image->Byte(outside, outside, 0), 255);  // transparent white around it
    EXPECT_EQ(image->Byte(outside, outside, 3), 0);
  }
  Image image = Make(4, 4, 8, 1, kVelmColorSpaceGray);
  image->fPixels.assign(16, 9);
  // Geometry only reallocates to 2 by 3 and carries no old pixels over, so all 6 bytes are 0.
  ASSERT_EQ(image->Resize(_VelmRect{0, 0, 2, 3}, kVelmResizeModeGeometryOnly), 0);
  EXPECT_EQ(image->fPixels, std::vector<uint8_t>(6, 0));  // geometry only: the store reallocated
}

TEST(CImageRec, CopyEqualsItsSourceUntilAPixelChanges) {
  Image image = Make(7, 5, 16, 3, kVelmColorSpaceRGB, 0, 3, -2);
  Pattern8(image.get());
  image->type = 42;
  CImageRec* made = nullptr;
  ASSERT_EQ(image->CreateCopy(made), 0);
  // Adopt takes the reference CreateCopy handed back, and the count of 1 shows it was the only
  // one.
  Image copy = Image::Adopt(static_cast<TestImageRec*>(made));
  EXPECT_EQ(copy->RefCount(), 1);
  EXPECT_EQ(copy->type, 42);
  EXPECT_TRUE(image->Equal(copy.get()));
  EXPECT_TRUE(copy->Equal(image.get()));
  // The origin is (3, -2), so (9, 2) is the bottom-right pixel in image coordinates, and raising
  // one sample by one is enough to break equality.
  copy->SetSample16(9, 2, 1, static_cast<uint16_t>(copy->Sample16(9, 2, 1) + 1));
  EXPECT_FALSE(image->Equal(copy.get()));
  Image moved = Make(7, 5, 16, 3, kVelmColorSpaceRGB, 0, 0, 0);
  // Equal is false for a same-sized image with another origin and unpatterned pixels, and for
  // null.
  EXPECT_FALSE(image->Equal(moved.get()));
  EXPECT_FALSE(image->Equal(nullptr));
}

struct CropCase {
  const char* what;
  _VelmRect rect;
  int insideX, insideY;  // where image pixel (0, 0) lands in the crop, when it is inside
};

TEST(CImageRec, CropTakesThePartInsideOverBackground) {
  const CropCase cases[] = {
      {"inside", {2, 3, 4, 4}, -2, -3},
      {"overlapping the top left", {-2, -1, 5, 5}, 2, 1},
      {"missing the image", {50, 50, 3, 3}, -100, -100},
  };
  for (const CropCase& c : cases) {
    SCOPED_TRACE(c.what);
    Image image = Make(8, 8, 8, 3);
    Pattern8(image.get());
    CImageRec* made = nullptr;
    // The crop starts at origin 0 with the rectangle's width; pixels that fall outside the image
    // take the background bytes 255, 0, 0.
    ASSERT_EQ(image->CreateCrop(c.rect, made), 0);
    Image crop = Image::Adopt(static_cast<TestImageRec*>(made));
    EXPECT_EQ(crop->bounds.x, 0);
    EXPECT_EQ(crop->bounds.width, c.rect.width);
    for (int y = 0; y < c.rect.height; ++y)
      for (int x = 0; x < c.rect.width; ++x) {
        const int ix = x + c.rect.x, iy = y + c.rect.y;
        const bool inside = ix >= 0 && iy >= 0 && ix < 8 && iy < 8;
        const uint8_t expected[3] = {255, 0, 0};
        ASSERT_EQ(0, memcmp(crop->At(x, y), inside ? image->At(ix, iy) : expected, 3)) << x << "," << y;
      }
  }
}

TEST(CImageRec, CopyAddingChannels) {
  Image image = Make(3, 2, 16, 3);
  Pattern8(image.get());
  CImageRec* made = nullptr;
  // Two added planes on a three-plane image make five; the first 6 bytes (three 16-bit samples)
  // are copied and the new planes are full scale.
  ASSERT_EQ(image->CreateCopyAddingChannels(2, made), 0);
  Image copy = Image::Adopt(static_cast<TestImageRec*>(made));
  EXPECT_EQ(copy->Planes(), 5);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(0, memcmp(copy->At(x, y), image->At(x, y), 6));
      EXPECT_EQ(copy->Sample16(x, y, 3), 65535);
      EXPECT_EQ(copy->Sample16(x, y, 4), 65535);
    }
  // A negative count is refused, and `made`, which held the earlier copy, is set back to null.
  EXPECT_EQ(image->CreateCopyAddingChannels(-1, made), kVelmErrBadParameter);
  EXPECT_EQ(made, nullptr);
}

TEST(CImageRec, PremultipliedAlphaOverWhite) {
  Image image = Make(3, 1, 8, 4, kVelmColorSpaceRGB, 1);
  const uint8_t pixels[12] = {0, 100, 200, 255, 0, 100, 200, 0, 0, 100, 200, 51};
  memcpy(image->fPixels.data(), pixels, 12);
  ASSERT_EQ(image->ConvertToPremultipliedAlpha(), 0);
  // Colour is blended over white by alpha and alpha becomes 255; alpha 51 is 0.2, so 100 becomes
  // 0.2 * 100 + 0.8 * 255 = 224, while alpha 0 gives pure white.
  const uint8_t expected[12] = {0, 100, 200, 255, 255, 255, 255, 255, 204, 224, 244, 255};
  EXPECT_EQ(0, memcmp(image->fPixels.data(), expected, 12));
  Image opaque = Make(3, 1, 8, 3);
  // Without alpha the call succeeds and writes nothing.
  EXPECT_EQ(opaque->ConvertToPremultipliedAlpha(), 0);
  EXPECT_EQ(opaque->writes, 0);
}

TEST(CImageRec, MaskFromTheFirstPlane) {
  Image image = Make(2, 1, 16, 4, kVelmColorSpaceRGB, 1);
  image->SetSample16(1, 0, 0, 1234);
  // Plane 0 is copied into planes 1 and 2, and plane 3 is set to full scale.
  ASSERT_EQ(image->ConvertToMask(), 0);
  EXPECT_EQ(image->Sample16(1, 0, 1), 1234);
  EXPECT_EQ(image->Sample16(1, 0, 2), 1234);
  EXPECT_EQ(image->Sample16(1, 0, 3), 65535);
  Image rgb = Make(2, 1, 16, 3);
  LogCapture log;
  // RGB without alpha is refused with kVelmErrCorruptData and logs "Event (1006)".
  EXPECT_EQ(rgb->ConvertToMask(), kVelmErrCorruptData);
  EXPECT_NE(log.All().find("Event (1006)"), std::string::npos);
}

TEST(CImageRec, SixteenBitRangeConversions) {
  Image image = Make(4, 3, 16, 3);
  image->SetSample16(3, 2, 2, 0xFFFF);
  image->SetSample16(0, 0, 0, 0xFFFF);
  image->SetSample16(1, 1, 1, 0xFFFF);
  // Full scale becomes 0x8000 at the first pixel, the last pixel and a middle one alike.
  ASSERT_EQ(image->ConvertFFFFto8000(), 0);
  EXPECT_EQ(image->Sample16(3, 2, 2), 0x8000);
  EXPECT_EQ(image->Sample16(0, 0, 0), 0x8000);
  EXPECT_EQ(image->Sample16(1, 1, 1), 0x8000);
  // Every 15-bit value survives the way back and forth.
  Image ramp = Make(0x8001, 1, 16, 1, kVelmColorSpaceGray);
  for (int x = 0; x <= 0x8000; ++x) ramp->SetSample16(x, 0, 0, static_cast<uint16_t>(x));
  const std::vector<uint8_t> before = ramp->fPixels;
  ASSERT_EQ(ramp->Convert8000toFFFF(), 0);
  EXPECT_EQ(ramp->Sample16(0x8000, 0, 0), 0xFFFF);
  ASSERT_EQ(ramp->ConvertFFFFto8000(), 0);
  EXPECT_EQ(ramp->fPixels, before);
  Image eight = Make(2, 2, 8, 1, kVelmColorSpaceGray);
  // An 8-bit image returns 0 without any write.
  EXPECT_EQ(eight->ConvertFFFFto8000(), 0);
  EXPECT_EQ(eight->writes, 0);
}

TEST(CImageRec, DumpWritesRawRows) {
  struct Case {
    int planes;
    VelmColorSpaceType space;
    int x;
    const char* file;
    int64_t bytes;
  } cases[] = {
      {3, kVelmColorSpaceRGB, 0, "a-RGB640x480x16bit.raw", 640 * 480 * 6},
      {4, kVelmColorSpaceRGB, 0, "a-CMYK640x480x16bit.raw", 640 * 480 * 8},
      {1, kVelmColorSpaceGray, -40, "a-GRAY600x480x16bit.raw", 600 * 480 * 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Image image = Make(640, 480, 16, c.planes, c.space, 0, c.x, 0);
    Pattern8(image.get());
    const std::string folder = TestRoot() + "/dumps";
    MakeDirs(folder);
    CFRef<CFURLRef> url = CFRef<CFURLRef>::Adopt(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(folder.c_str()), static_cast<CFIndex>(folder.size()), true));
    // The file is seeded with other contents, so the size check shows the dump replaced it rather
    // than appending.
    WriteFile(folder + "/" + c.file, "old contents");
    image->Dump(CFSTR("a"), url.get());
    const std::string raw = ReadFile(folder + "/" + c.file);
    ASSERT_EQ(static_cast<int64_t>(raw.size()), c.bytes);
    // For the shifted gray image, skip is 40 * 2 = 80 bytes, so the first dumped row is compared
    // from image column 40 onward.
    const int64_t skip = -c.x * image->colBytes;
    EXPECT_EQ(0, memcmp(raw.data(), image->fPixels.data() + skip, static_cast<size_t>(image->rowBytes - skip)));
  }
}

}  // namespace
}  // namespace c_image_rec_tests
