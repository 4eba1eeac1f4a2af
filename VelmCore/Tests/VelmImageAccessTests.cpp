// Region access: direct pointers into memory images, the cached buffer of other stores
// with fill pixels or edge replication on every side and corner, the write-back states,
// rectangle arithmetic and the row forms, thrown failures, and mirrored access against
// OpenCV's borderInterpolate.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "Image/VelmImageAccess.h"
#include "Image/VelmImageAccessWrapping.h"
#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "TestImageRec.h"

namespace velm_image_access_tests {
namespace {

using namespace VelmStoreTest;
using VRect = VelmImageAccess::VRect;

// One parameter set of the suite: the store kind to build and its sample depth.
// INSTANTIATE_TEST_SUITE_P below pairs three kinds with depths 8, 16 and 32.
struct StoreCase {
  VelmImageDataSourceType kind;
  int depth;
};

// Joins the store's name with its depth, so each of the nine instantiations gets its own test
// name. gtest rejects duplicate parameter names.
std::string CaseName(const ::testing::TestParamInfo<StoreCase>& info) {
  return std::string(StoreName(info.param.kind)) + std::to_string(info.param.depth);
}

class RegionAccess : public ::testing::TestWithParam<StoreCase> {
 protected:
  // An RGBA image at (3, 2), 10 x 7, with distinct bytes.
  void SetUp() override {
    // The store is built at kBounds with four planes, the RGB colour space and the alpha argument
    // set to 1. Because depth varies with the parameter, colBytes and planeBytes are read back
    // from the image below and not assumed.
    image = MakeStore(GetParam().kind, kBounds, GetParam().depth, 4, kVelmColorSpaceRGB, 1);
    ASSERT_TRUE(image);
    // The pattern is rowBytes * height bytes long. Pixel() and Expected() address it as packed
    // rows of width * colBytes bytes, which is also the order in which ReadAll returns the image.
    pixels = Pattern(static_cast<size_t>(image->rowBytes * kBounds.height), 3);
    ASSERT_EQ(WriteAll(image.get(), pixels), 0);
    colBytes = static_cast<int>(image->colBytes);
    planeBytes = image->planeBytes;
  }

  // Maps an image coordinate to its bytes in the pattern. For example, (4, 3) is row 1, column 1
  // from the origin (3, 2), so the offset is (1 * 10 + 1) * colBytes = 11 * colBytes.
  const uint8_t* Pixel(int x, int y) const {
    return pixels.data() + ((y - kBounds.y) * kBounds.width + (x - kBounds.x)) * colBytes;
  }

  // What the accessor should give for pixel (x, y).
  std::vector<uint8_t> Expected(int x, int y, const std::vector<uint8_t>* fill, bool allPlanes) const {
    // Pixels inside kBounds always come straight from the pattern, with or without a fill and
    // whatever allPlanes is.
    const bool inside = x >= kBounds.x && x < kBounds.x + kBounds.width && y >= kBounds.y && y < kBounds.y + kBounds.height;
    if (inside) return std::vector<uint8_t>(Pixel(x, y), Pixel(x, y) + colBytes);
    // With a fill, every outside pixel is exactly the fill bytes, and allPlanes has no effect.
    if (fill) return *fill;
    // Edge replication clamps each coordinate to the nearest edge. (-6, -6) becomes the corner (3,
    // 2), and (20, 3) becomes (12, 3), since the right edge is 3 + 10 - 1.
    const int cx = std::min(std::max(x, kBounds.x), kBounds.x + kBounds.width - 1);
    const int cy = std::min(std::max(y, kBounds.y), kBounds.y + kBounds.height - 1);
    std::vector<uint8_t> p(Pixel(cx, cy), Pixel(cx, cy) + colBytes);
    // Without allPlanes, a replicated pixel keeps its first three planes and has every byte from
    // the fourth plane on cleared. In this RGBA image that is the alpha plane.
    if (!allPlanes) std::fill(p.begin() + 3 * planeBytes, p.end(), 0);
    return p;
  }

  // Origin (3, 2), 10 x 7, so the last column is 12 and the last row is 8. Rects in the tests are
  // placed relative to these edges.
  static constexpr _VelmRect kBounds{3, 2, 10, 7};
  Image image;
  std::vector<uint8_t> pixels;
  int colBytes = 0;
  int planeBytes = 0;
};

// Each of the 18 rects is read in all four modes: replicate or fill, each with and without
// allPlanes. Every pixel is compared with Expected().
TEST_P(RegionAccess, FillPixelsAndEdgeReplicationOnEverySide) {
  // Each fill byte is distinct (0xA0 + i), so a plane written in the wrong order or dropped would
  // show.
  std::vector<uint8_t> fill(static_cast<size_t>(colBytes));
  for (int i = 0; i < colBytes; ++i) fill[i] = static_cast<uint8_t>(0xA0 + i);
  // Inside, straddling each side and corner, wholly on each side and beyond each corner.
  const _VelmRect rects[] = {
      {4, 3, 5, 4},   {0, 3, 6, 3},   {10, 4, 6, 2},  {5, 0, 3, 4},  {6, 7, 4, 5},  {0, 0, 5, 4},
      {11, 7, 4, 4},  {0, 7, 5, 5},   {11, 0, 4, 4},  {-6, 3, 4, 3}, {20, 3, 3, 3}, {5, -9, 3, 4},
      {5, 15, 3, 2},  {-6, -6, 3, 3}, {20, 20, 2, 2}, {0, 0, 16, 12}, {-4, 4, 1, 1}, {5, 30, 1, 1},
  };
  // A null fill selects edge replication; the vector's data selects fill pixels.
  const std::vector<uint8_t>* fills[] = {nullptr, &fill};
  for (const std::vector<uint8_t>* f : fills) {
    for (bool allPlanes : {false, true}) {
      VelmImageAccess access(image.get(), f ? const_cast<uint8_t*>(f->data()) : nullptr, allPlanes);
      for (const _VelmRect& r : rects) {
        int rowBytes = 0;
        // The result is rows rowBytes apart with pixels colBytes apart. rowBytes differs between
        // in-place memory access and the packed cache, so it is always taken from the call.
        const uint8_t* p = access.ReadRect(r, rowBytes);
        ASSERT_NE(p, nullptr);
        for (int y = r.y; y < r.y + r.height; ++y)
          for (int x = r.x; x < r.x + r.width; ++x) {
            // Offset of pixel (x, y) inside the returned block, relative to the rect's own origin.
            const uint8_t* at = p + (y - r.y) * rowBytes + (x - r.x) * colBytes;
            ASSERT_EQ(std::vector<uint8_t>(at, at + colBytes), Expected(x, y, f, allPlanes))
                << "rect " << r.x << "," << r.y << " " << r.width << "x" << r.height << " pixel " << x << "," << y
                << (f ? " fill" : " replicate") << (allPlanes ? " all planes" : "");
          }
      }
    }
  }
}

// For memory stores the accessor must return a pointer into the image's own buffer; for the other
// stores, a separate packed cache.
TEST_P(RegionAccess, MemoryImagesAreAccessedInPlace) {
  VelmImageAccess access(image.get(), nullptr, false);
  int rowBytes = 0;
  uint8_t* p = access.ReadRect({4, 3, 5, 4}, rowBytes);
  const bool memory = GetParam().kind == kVelmImageDataSourceMemory;
  uint8_t* own = image->LockBuffer();
  // The rect (4, 3) is row 1, column 1 from the origin (3, 2), so the in-place pointer is own + 1
  // * rowBytes + 1 * colBytes. The equality must hold exactly when the store is memory.
  EXPECT_EQ(p == own + (3 - 2) * image->rowBytes + (4 - 3) * colBytes, memory);
  if (memory) {
    image->UnlockBuffer();
    // In-place access exposes the image's own stride, not a packed one.
    EXPECT_EQ(rowBytes, image->rowBytes);
    // Written in place: visible without a flush.
    uint8_t* w = access.WriteRect({4, 3, 1, 1}, rowBytes);
    w[0] = static_cast<uint8_t>(~Pixel(4, 3)[0]);
    // The index ((3 - 2) * 10 + 1) * colBytes is pixel (4, 3) in ReadAll's packed order. The
    // inverted byte is seen with no Flush.
    EXPECT_EQ(ReadAll(image.get())[((3 - 2) * 10 + 1) * colBytes], static_cast<uint8_t>(~Pixel(4, 3)[0]));
  } else {
    // The cache is packed: a 5-pixel-wide rect gives 5 * colBytes per row.
    EXPECT_EQ(rowBytes, 5 * colBytes);
  }
}

TEST_P(RegionAccess, WriteBackStates) {
  // ReadAll returns packed rows 10 pixels wide.
  const int stride = 10 * colBytes;
  // Returns the first byte of pixel (x, y) in ReadAll's output, measured from the origin (3, 2).
  auto byteAt = [&](const std::vector<uint8_t>& all, int x, int y) { return all[(y - 2) * stride + (x - 3) * colBytes]; };
  const bool memory = GetParam().kind == kVelmImageDataSourceMemory;
  {
    VelmImageAccess access(image.get(), nullptr, false);
    int rowBytes = 0;
    // Read: a changed cache is not written back (memory images are changed in place).
    uint8_t* p = access.ReadRect({5, 4, 2, 2}, rowBytes);
    p[0] ^= 0xFF;
    access.Flush();
    // The byte differs after Flush only for memory images, whose read pointer is the image itself;
    // a read-only cache is never written back.
    EXPECT_EQ(byteAt(ReadAll(image.get()), 5, 4) != Pixel(5, 4)[0], memory);
    // Undoing the change keeps the memory image equal to the pattern for the checks that follow.
    p[0] ^= 0xFF;
    // Read-write: written back on flush.
    p = access.ReadWriteRect({5, 4, 2, 2}, rowBytes);
    // In the rect at (5, 4), one row down and one pixel across is pixel (6, 5).
    p[rowBytes + colBytes] = 0x11;
    access.Flush();
    EXPECT_EQ(byteAt(ReadAll(image.get()), 6, 5), 0x11);
    // Write: half outside; only the part inside the image is written, on the next request.
    p = access.WriteRect({-2, -3, 10, 8}, rowBytes);
    for (int y = 0; y < 8; ++y) std::memset(p + y * rowBytes, 0x22, static_cast<size_t>(10 * colBytes));
    (void)access.ReadRow(2, VelmImageAccess::kLeftEdge, -1);
    // The ReadRow call just above is the "next request": it writes back the pending WriteRect
    // before reading. Its result is not needed.
    const std::vector<uint8_t> after = ReadAll(image.get());
    EXPECT_EQ(byteAt(after, 3, 2), 0x22);
    EXPECT_EQ(byteAt(after, 7, 4), 0x22);
    EXPECT_EQ(byteAt(after, 8, 4), Pixel(8, 4)[0]);
    EXPECT_EQ(byteAt(after, 7, 5), Pixel(7, 5)[0]);
    // Disposed with a pending row: written back.
    uint8_t* row = access.ReadWriteRow(8, VelmImageAccess::kLeftEdge, -1);
    row[9 * colBytes] = 0x33;
  }
  EXPECT_EQ(byteAt(ReadAll(image.get()), 12, 8), 0x33);
}

// Three store kinds times depths 8, 16 and 32, named by CaseName.
INSTANTIATE_TEST_SUITE_P(Stores, RegionAccess,
                         ::testing::Values(StoreCase{kVelmImageDataSourceMemory, 8},
                                           StoreCase{kVelmImageDataSourceMemory, 16},
                                           StoreCase{kVelmImageDataSourceMemory, 32},
                                           StoreCase{kVelmImageDataSourceFile, 8},
                                           StoreCase{kVelmImageDataSourceFile, 16},
                                           StoreCase{kVelmImageDataSourceFile, 32},
                                           StoreCase{kVelmImageDataSourceMemMap, 8},
                                           StoreCase{kVelmImageDataSourceMemMap, 16},
                                           StoreCase{kVelmImageDataSourceMemMap, 32}),
                         CaseName);

TEST(VelmImageAccess, RectangleArithmeticAndRowForms) {
  // RowToRect below shows that VRect holds top, left, bottom, right. Dividing rounds low edges
  // down and high edges up, so -3 / 2 gives -2 and 5 / 2 gives 3. Likewise -1 / 4 gives 0 and 7 /
  // 4 gives 2.
  EXPECT_EQ(VRect(-3, -3, 5, 5) / 2, VRect(-2, -2, 3, 3));
  EXPECT_EQ(VRect(-4, 4, -1, 7) / 4, VRect(-1, 1, 0, 2));
  EXPECT_EQ(VRect(1, 2, 3, 4) * 3, VRect(3, 6, 9, 12));
  // For disjoint rects, the crossed high edges come back equal to the low ones: (6, 6, 6, 6)
  // rather than (6, 6, 4, 4). Empty() reports that.
  EXPECT_EQ(VRect(0, 0, 4, 4).Intersect(VRect(6, 6, 9, 9)), VRect(6, 6, 6, 6));
  EXPECT_TRUE(VRect(0, 0, 4, 4).Intersect(VRect(6, 6, 9, 9)).Empty());
  EXPECT_EQ(VRect(0, 0, 4, 4).Intersect(VRect(2, -1, 9, 3)), VRect(2, 0, 4, 3));
  EXPECT_EQ(VRect(0, 0, 4, 4).Union(VRect(2, -1, 9, 3)), VRect(0, -1, 9, 4));

  // A memory image at (3, 2), 10 x 7, 8 bits, three planes.
  Image image = MakeStore(kVelmImageDataSourceMemory, {3, 2, 10, 7}, 8, 3);
  VelmImageAccess access(image.get(), nullptr, false);
  // The arguments are the row, the left edge (kLeftEdge means the image's left edge, 3) and a
  // width. A width of -1 runs to the right edge, 3 + 10 = 13.
  EXPECT_EQ(access.RowToRect(4, VelmImageAccess::kLeftEdge, -1), VRect(4, 3, 5, 13));
  EXPECT_EQ(access.RowToRect(4, 6, -1), VRect(4, 6, 5, 13));
  EXPECT_EQ(access.RowToRect(4, VelmImageAccess::kLeftEdge, 2), VRect(4, 3, 5, 5));
  // An explicit left of -2 with width 3 gives right -2 + 3 = 1. The rect need not lie inside the
  // image.
  EXPECT_EQ(access.RowToRect(4, -2, 3), VRect(4, -2, 5, 1));
  // The whole row, in place.
  uint8_t* own = image->LockBuffer();
  // Image row 4 is buffer row 4 - 2 = 2, and the whole row starts at column 0. So a memory image
  // returns own + 2 * rowBytes.
  EXPECT_EQ(access.ReadWriteRow(4, VelmImageAccess::kLeftEdge, -1), own + 2 * image->rowBytes);
  image->UnlockBuffer();
}

TEST(VelmImageAccess, PartCasesOfATiledRGBAImage) {
  Image image = MakeStore(kVelmImageDataSourceFile, {0, 0, 10, 10}, 8, 4, kVelmColorSpaceRGB, 1);
  std::vector<uint8_t> bytes = Pattern(400, 9);
  // Alpha is set to 200 everywhere, so a cleared alpha (0) can be told from a copied one.
  for (size_t i = 3; i < bytes.size(); i += 4) bytes[i] = 200;
  ASSERT_EQ(WriteAll(image.get(), bytes), 0);
  VelmImageAccess access(image.get(), nullptr, false);
  int rowBytes = 0;
  // Columns -2 and -1 are outside and replicate pixel (0, 0) with alpha cleared. Columns 0 and 1
  // are the image's first two pixels with alpha kept.
  const uint8_t* p = access.ReadRect({-2, 0, 4, 1}, rowBytes);
  const std::vector<uint8_t> first(bytes.begin(), bytes.begin() + 4), second(bytes.begin() + 4, bytes.begin() + 8);
  const std::vector<uint8_t> cleared{first[0], first[1], first[2], 0};
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), cleared);
  EXPECT_EQ(std::vector<uint8_t>(p + 4, p + 8), cleared);
  EXPECT_EQ(std::vector<uint8_t>(p + 8, p + 12), first);
  EXPECT_EQ(std::vector<uint8_t>(p + 12, p + 16), second);
  // Wholly below: every row repeats the last row, alpha 0.
  p = access.ReadRect({0, 12, 10, 3}, rowBytes);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 10; ++x)
      for (int s = 0; s < 4; ++s) ASSERT_EQ(p[y * rowBytes + x * 4 + s], s == 3 ? 0 : bytes[(90 + x) * 4 + s]);
}

TEST(VelmImageAccess, FillPixelsWhollyOutsideReadNothing) {
  auto* raw = TestImageRec::Make({0, 0, 10, 10}, 8, 3, kVelmColorSpaceRGB, 0);
  auto image = CoreRef<TestImageRec>::Adopt(raw);
  // With noBuffer set, the accessor cannot take the pixels in place. The reads counter then shows
  // whether it asked the record for anything.
  image->noBuffer = true;
  uint8_t fill[3] = {1, 2, 3};
  VelmImageAccess access(image.get(), fill, false);
  int rowBytes = 0;
  const uint8_t* p = access.ReadRect({20, 20, 2, 2}, rowBytes);
  // A rect wholly outside with a fill needs no image data, so no read may reach the record.
  EXPECT_EQ(image->reads, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::vector<uint8_t>(p + i * 3, p + i * 3 + 3), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(VelmImageAccess, TransferFailuresAreThrown) {
  const struct {
    VelmErrorStatus status;
    bool logged;
  } cases[] = {{-36, true}, {1003, true}, {1007, false}};
  for (const auto& c : cases) {
    auto image = CoreRef<TestImageRec>::Adopt(TestImageRec::Make({0, 0, 10, 10}, 8, 3, kVelmColorSpaceRGB, 0));
    image->noBuffer = true;
    LogCapture log;
    {
      VelmImageAccess access(image.get(), nullptr, false);
      int rowBytes = 0;
      // The failure is armed after the accessor is built, so only the read below can hit it.
      image->failReads = c.status;
      try {
        // The rect straddles the left edge, so the accessor must read from the record.
        access.ReadRect({-1, 0, 4, 4}, rowBytes);
        ADD_FAILURE() << "no throw for " << c.status;
      } catch (int status) {
        EXPECT_EQ(status, c.status);
      }
      EXPECT_EQ(log.All().find("Event (" + std::to_string(c.status) + ")") != std::string::npos, c.logged) << log.All();
      // A failed write-back stays pending and is thrown again.
      image->failWrites = c.status;
      // The write only becomes pending here. Each Flush then attempts the write-back, fails and
      // keeps it pending, so the second attempt throws the same status again.
      access.WriteRect({2, 2, 3, 3}, rowBytes);
      for (int attempt = 0; attempt < 2; ++attempt) {
        try {
          access.Flush();
          ADD_FAILURE() << "no throw for " << c.status;
        } catch (int status) {
          EXPECT_EQ(status, c.status);
        }
      }
      // The destructor drops it.
    }
  }
  // A buffer that cannot be had: -108.
  auto image = CoreRef<TestImageRec>::Adopt(TestImageRec::Make({0, 0, 10, 10}, 8, 4, kVelmColorSpaceRGB, 1));
  image->noBuffer = true;
  VelmImageAccess access(image.get(), nullptr, false);
  int rowBytes = 0;
  try {
    // A rect 2^30 pixels wide needs a cache too large to get. The accessor throws -108 for it.
    access.ReadRect({0, 0, 1 << 30, 2}, rowBytes);
    ADD_FAILURE() << "no throw";
  } catch (int status) {
    EXPECT_EQ(status, -108);
  }
}

// ---- mirrored access ------------------------------------------------------------------

TEST(VelmImageAccessWrapping, MirrorsLikeReflect101AndReadsOnlyWhatItNeeds) {
  const int width = 10, height = 6;
  // Buffered images are read through their own buffer; unbuffered ones only through record reads,
  // which readRects records.
  for (bool buffered : {true, false}) {
    // Two 8-bit gray planes at origin (5, 3), so the reference subtracts 5 and 3 before mirroring.
    auto image = CoreRef<TestImageRec>::Adopt(TestImageRec::Make({5, 3, width, height}, 8, 2, kVelmColorSpaceGray, 1));
    image->noBuffer = !buffered;
    std::vector<uint8_t> bytes = Pattern(static_cast<size_t>(width * height * 2), 4);
    ASSERT_EQ(WriteAll(image.get(), bytes), 0);
    VelmImageAccessWrapping access(image.get());
    // The first rect reaches past every side (x -4..20 against 5..14). The others lie inside,
    // cross one edge, or sit below and to the left.
    const _VelmRect rects[] = {{-4, -2, 25, 9}, {2, 1, 5, 3}, {12, 4, 6, 4}, {7, 5, 3, 2}, {-4, 8, 8, 3}};
    for (const _VelmRect& r : rects) {
      image->readRects.clear();
      int rowBytes = 0;
      const uint8_t* p = access.ReadRect(r, rowBytes);
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
          // BORDER_REFLECT_101 mirrors about the edge pixel without repeating it: offset -1 maps
          // to 1 and offset 10 maps to 8 on a 10-wide image.
          const int mx = cv::borderInterpolate(x - 5, width, cv::BORDER_REFLECT_101);
          const int my = cv::borderInterpolate(y - 3, height, cv::BORDER_REFLECT_101);
          for (int s = 0; s < 2; ++s)
            ASSERT_EQ(p[(y - r.y) * rowBytes + (x - r.x) * 2 + s], bytes[(my * width + mx) * 2 + s])
                << (buffered ? "buffered " : "") << x << "," << y;
        }
      // Without a buffer, each row read spans only the mirrored columns.
      for (const _VelmRect& read : image->readRects) {
        // lo and hi start past either end, so the loop narrows them to the span of mirrored
        // columns the rect needs.
        int lo = width, hi = -1;
        for (int x = r.x; x < r.x + r.width; ++x) {
          const int mx = cv::borderInterpolate(x - 5, width, cv::BORDER_REFLECT_101);
          lo = std::min(lo, mx);
          hi = std::max(hi, mx);
        }
        // Only single-row reads are checked. Each must lie within [lo, hi] after subtracting the
        // origin 5, so no column outside the mirrored span is fetched.
        if (read.height == 1) {
          EXPECT_GE(read.x - 5, lo);
          EXPECT_LE(read.x - 5 + read.width - 1, hi);
        }
      }
      // Buffered images must not read through the record at all, and unbuffered ones must.
      EXPECT_EQ(image->readRects.empty(), buffered);
    }
    // The Part's columns on a 10-wide image.
    EXPECT_EQ(VelmImageAccessWrapping::Mirror(-1, 10), 1);
    // An offset one past the right edge maps to 8, matching the borderInterpolate example above.
    EXPECT_EQ(VelmImageAccessWrapping::Mirror(10, 10), 8);
    EXPECT_EQ(VelmImageAccessWrapping::Mirror(-10, 10), 0);
  }
}

TEST(VelmImageAccessWrapping, FailedReadsLeaveZeros) {
  auto image = CoreRef<TestImageRec>::Adopt(TestImageRec::Make({0, 0, 6, 4}, 8, 1, kVelmColorSpaceGray, 0));
  image->noBuffer = true;
  // The image holds 9 everywhere, so any nonzero byte below would be stale data rather than the
  // zeros a failed read leaves.
  ASSERT_EQ(WriteAll(image.get(), std::vector<uint8_t>(24, 9)), 0);
  image->failReads = 1003;
  VelmImageAccessWrapping access(image.get());
  int rowBytes = 0;
  // One rect inside the image and one crossing every side. Both must come back all zeros, with no
  // exception, even though every read fails with 1003.
  for (const _VelmRect& r : {_VelmRect{1, 1, 3, 2}, _VelmRect{-2, -1, 9, 3}}) {
    const uint8_t* p = access.ReadRect(r, rowBytes);
    for (int i = 0; i < r.height * rowBytes; ++i) ASSERT_EQ(p[i], 0);
  }
}

}  // namespace
}  // namespace velm_image_access_tests
