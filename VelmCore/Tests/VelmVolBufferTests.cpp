/*
 * Checks the margin-padded pixel buffer in its two forms. Own-memory buffers: alloc derives the
 * memory region (roi grown by the margins), row sizes and strides from a data type and channel
 * count, or refuses with a status. mirror_edges_4sections then fills the margins, which is
 * compared with OpenCV's BORDER_REFLECT_101 over many small sizes. Image-backed buffers: alloc
 * reads roi and margins from a memory, file or memory-mapped image, and writeBuffer, dealloc or
 * destruction writes changes back only inside the image. Accessor failures come back as statuses,
 * or as a log line at destruction.
 */
#include "Image/VelmVolBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "TestImageRec.h"
#include "VelmCore/VelmImage.h"

namespace velm_vol_buffer_tests {
namespace {

// One alloc call with its expected result. Rects are top, left, bottom, right; when status is
// nonzero only the inputs matter and the rest are zero.
struct GeometryCase {
  const char* what;
  VelmDataType type;
  int channels;
  zRect roi, original;
  int marginX, marginY;
  int status;
  zRect memRoi, expectedOriginal;
  int rows, cols, rowBytes, rowStride;
};

TEST(VelmVolBuffer, OwnMemoryGeometry) {
  const GeometryCase cases[] = {
      {"margins 2 and 3", kVelmDataTypeUInt8, 1, {10, 10, 20, 20}, {0, 0, 40, 40}, 2, 3, 0, {7, 8, 23, 22},
       {0, 0, 40, 40}, 16, 14, 14, 14},
      {"empty original", kVelmDataTypeUInt16, 3, {0, 0, 4, 4}, {}, 1, 1, 0, {-1, -1, 5, 5}, {0, 0, 5, 5}, 6, 6, 36,
       18},
      {"empty original, negative edges", kVelmDataTypeFlt32, 2, {-9, -9, -4, -3}, {}, 2, 1, 0, {-10, -11, -3, -1},
       {0, 0, 0, 0}, 7, 10, 80, 20},
      {"roi above and left of original", kVelmDataTypeInt16, 1, {-2, -1, 3, 3}, {0, 0, 5, 5}, 0, 0, 0,
       {-2, -1, 3, 3}, {0, 0, 5, 5}, 5, 4, 8, 4},
      {"roi one row below original", kVelmDataTypeUInt8, 1, {0, 0, 6, 5}, {0, 0, 5, 5}, 0, 0, 1002, {}, {}, 0, 0, 0,
       0},
      {"roi one column right of original", kVelmDataTypeUInt8, 1, {0, 0, 5, 6}, {0, 0, 5, 5}, 0, 0, 1002, {}, {}, 0,
       0, 0, 0},
      {"empty roi", kVelmDataTypeUInt8, 1, {3, 3, 3, 9}, {}, 0, 0, 1002, {}, {}, 0, 0, 0, 0},
      {"negative margin", kVelmDataTypeUInt8, 1, {0, 0, 4, 4}, {}, -1, 0, 1002, {}, {}, 0, 0, 0, 0},
      {"no type", kVelmDataTypeNone, 1, {0, 0, 4, 4}, {}, 0, 0, 1002, {}, {}, 0, 0, 0, 0},
      {"no channels", kVelmDataTypeUInt8, 0, {0, 0, 4, 4}, {}, 0, 0, 1002, {}, {}, 0, 0, 0, 0},
      {"2^31 bytes or more", kVelmDataTypeUInt8, 1, {0, 0, 65536, 32768}, {}, 0, 0, 1002, {}, {}, 0, 0, 0, 0},
      {"margins beyond the int range", kVelmDataTypeUInt8, 1, {0, 0, 4, 4}, {}, 0x7FFFFFFF, 0, 1002, {}, {}, 0, 0, 0,
       0},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.what);
    VelmVolBuffer buffer;
    ASSERT_EQ(buffer.alloc(c.type, c.channels, c.roi, c.original, c.marginX, c.marginY), c.status);
    // A refusal leaves no memory, no pixels and no reference.
    if (c.status != 0) {
      EXPECT_EQ(buffer.memory, nullptr);
      EXPECT_EQ(buffer.rows * buffer.cols, 0);
      EXPECT_EQ(buffer.refCount, 0);
      continue;
    }
    EXPECT_NE(buffer.memory, nullptr);
    EXPECT_TRUE(buffer.ownsMemory);
    EXPECT_EQ(buffer.refCount, 1);
    EXPECT_EQ(buffer.memRoi, c.memRoi);
    EXPECT_EQ(buffer.roi, c.roi);
    EXPECT_EQ(buffer.original, c.expectedOriginal);
    EXPECT_EQ(buffer.rows, c.rows);
    EXPECT_EQ(buffer.cols, c.cols);
    EXPECT_EQ(buffer.rowBytes, c.rowBytes);
    EXPECT_EQ(buffer.rowStride, c.rowStride);
    EXPECT_EQ(buffer.pixelStride, c.channels);
    EXPECT_EQ(buffer.pixelBytes, c.channels * VelmDataTypeSizeOf(c.type));
    EXPECT_EQ(buffer.bitsPerSample, 8 * VelmDataTypeSizeOf(c.type));
    EXPECT_EQ(buffer.marginX, c.marginX);
    EXPECT_EQ(buffer.marginY, c.marginY);
    float low = 0, high = 0;
    VelmDefaultPixelValues(c.type, low, high);
    EXPECT_EQ(buffer.minValue, low);
    EXPECT_EQ(buffer.maxValue, high);
    // origin is the address of absolute pixel (0,0) and may lie outside the allocation, while
    // memory holds memRoi's top-left pixel. In the first case, origin + 7*14 + 8 equals memory.
    EXPECT_EQ(buffer.origin + static_cast<int64_t>(c.memRoi.top) * c.rowBytes +
                  static_cast<int64_t>(c.memRoi.left) * buffer.pixelBytes,
              buffer.memory);
  }
}

TEST(VelmVolBuffer, MakeRoiMovesAShortOriginalAndSaysSo) {
  VelmVolBuffer buffer;
  // Original {0,0,5,5} is shorter than roi {0,0,8,9}. makeRoi widens original to roi's bottom and
  // right, answers 1005 instead of 0, and memRoi is roi grown by one on each side.
  EXPECT_EQ(buffer.makeRoi(0, zRect(0, 0, 8, 9), zRect(0, 0, 5, 5), 1, 1), 1005);
  EXPECT_EQ(buffer.original, zRect(0, 0, 8, 9));
  EXPECT_EQ(buffer.memRoi, zRect(-1, -1, 9, 10));
  // Roi bottom 4 and right 4 fit within original's 5 and 5. So 0 comes back although roi starts
  // above and left of original's top-left (3,3).
  EXPECT_EQ(buffer.makeRoi(0, zRect(2, 2, 4, 4), zRect(3, 3, 5, 5), 1, 1), 0) << "top and left are not compared";
}

const uint8_t* PixelAt(const VelmVolBuffer& buffer, int r, int c) {
  // The 64-bit products keep large or negative offsets from overflowing int; r and c may be
  // negative for margin pixels.
  return buffer.origin + static_cast<int64_t>(r) * buffer.rowBytes + static_cast<int64_t>(c) * buffer.pixelBytes;
}

// The samples of a test image of rows x cols pixels with distinct bytes.
std::vector<uint8_t> Samples(int rows, int cols, int pixelBytes, unsigned seed) {
  return VelmStoreTest::Pattern(static_cast<size_t>(rows) * cols * pixelBytes, seed);
}

// Writes the original's samples into every pixel of the memory region inside original.
void FillInside(VelmVolBuffer& buffer, const std::vector<uint8_t>& data) {
  // Only the part of memRoi inside original gets data, taken from the packed row-major samples
  // relative to original's top-left. Margins are left for mirroring.
  const zRect& o = buffer.original;
  const zRect inside = buffer.memRoi.Intersection(o);
  for (int r = inside.top; r < inside.bottom; ++r)
    for (int c = inside.left; c < inside.right; ++c)
      memcpy(buffer.origin + static_cast<int64_t>(r) * buffer.rowBytes + static_cast<int64_t>(c) * buffer.pixelBytes,
             &data[(static_cast<size_t>(r - o.top) * o.Width() + (c - o.left)) * buffer.pixelBytes],
             static_cast<size_t>(buffer.pixelBytes));
}

TEST(VelmVolBuffer, MirroredMarginsRepeatNoEdgePixel) {
  VelmVolBuffer buffer;
  ASSERT_EQ(buffer.alloc(kVelmDataTypeUInt8, 1, zRect(0, 0, 10, 10), zRect(0, 0, 10, 10), 2, 2), 0);
  for (int r = 0; r < 10; ++r)
    for (int c = 0; c < 10; ++c) *const_cast<uint8_t*>(PixelAt(buffer, r, c)) = static_cast<uint8_t>(10 * r + c);
  ASSERT_EQ(buffer.mirror_edges_4sections(), 0);
  // Each entry gives a margin pixel and the inside pixel it must copy. Reflection skips the edge
  // itself: row -1 takes row 1, row 10 takes row 8, row 11 takes row 7, and corners reflect on
  // both axes, so (11,11) takes (7,7).
  const struct {
    int r, c, fromR, fromC;
  } copies[] = {{-1, 4, 1, 4}, {-2, 4, 2, 4}, {10, 4, 8, 4}, {11, 4, 7, 4}, {4, -1, 4, 1},
                {-1, -1, 1, 1}, {-1, 11, 1, 7}, {11, 11, 7, 7}, {-2, -2, 2, 2}, {5, 10, 5, 8}};
  for (const auto& c : copies) EXPECT_EQ(*PixelAt(buffer, c.r, c.c), 10 * c.fromR + c.fromC) << c.r << "," << c.c;
}

// The OpenCV matrix type of the buffer's samples.
int CvType(VelmDataType type, int channels) {
  // depths is indexed directly by the type's value, so its order has to match the enum.
  const int depths[] = {-1, CV_8U, CV_16U, CV_16S, CV_32S, CV_32F};
  return CV_MAKETYPE(depths[type], channels);
}

// One axis of a region: the low half, the high half, or the inside without the edges.
struct Span {
  int begin, end;
};

std::vector<Span> Spans(int n) {
  // For n = 5 the spans are {0,3}, {2,5} and {1,4}. For n = 2 there is no inside without edges, so
  // the third span is the whole {0,2}.
  std::vector<Span> spans = {{0, (n + 1) / 2}, {n / 2, n}};
  spans.push_back(n >= 3 ? Span{1, n - 1} : Span{0, n});
  return spans;
}

TEST(VelmVolBuffer, MirroringAgreesWithOpenCVReflect101EverywhereForSmallImages) {
  int cases = 0;
  for (int type = kVelmDataTypeUInt8; type <= kVelmDataTypeFlt32; ++type)
    for (int channels = 1; channels <= 4; ++channels)
      for (int rows = 1; rows <= 9; ++rows)
        for (int cols = 1; cols <= 9; ++cols) {
          const int pixelBytes = channels * VelmDataTypeSizeOf(static_cast<VelmDataType>(type));
          const std::vector<uint8_t> data = Samples(rows, cols, pixelBytes, static_cast<unsigned>(rows * 16 + cols));
          const cv::Mat original(rows, cols, CvType(static_cast<VelmDataType>(type), channels),
                                 const_cast<uint8_t*>(data.data()));
          // The original sits away from the origin so that absolute coordinates matter.
          const zRect where(3, -2, 3 + rows, -2 + cols);
          // Margins stay below the image size because BORDER_REFLECT_101 needs margin+1 pixels on
          // that axis. A 3-row image allows my up to 2.
          for (int my = 0; my <= 4 && my < rows; ++my)
            for (int mx = 0; mx <= 4 && mx < cols; ++mx) {
              cv::Mat expected;
              cv::copyMakeBorder(original, expected, my, my, mx, mx, cv::BORDER_REFLECT_101);
              for (const Span& v : Spans(rows))
                for (const Span& h : Spans(cols)) {
                  const zRect roi(where.top + v.begin, where.left + h.begin, where.top + v.end, where.left + h.end);
                  VelmVolBuffer buffer;
                  ASSERT_EQ(buffer.alloc(static_cast<VelmDataType>(type), channels, roi, where, mx, my), 0);
                  FillInside(buffer, data);
                  ASSERT_EQ(buffer.mirror_edges_4sections(), 0);
                  ++cases;
                  // Every pixel of memRoi is compared, inside pixels and mirrored margins alike.
                  // This includes margins that reach past roi into original, which must hold
                  // original's pixels.
                  for (int r = buffer.memRoi.top; r < buffer.memRoi.bottom; ++r)
                    for (int c = buffer.memRoi.left; c < buffer.memRoi.right; ++c) {
                      // expected's (0,0) is absolute (where.top - my, where.left - mx), hence this
                      // shift.
                      const uint8_t* want = expected.ptr(r - where.top + my, c - where.left + mx);
                      ASSERT_EQ(memcmp(PixelAt(buffer, r, c), want, static_cast<size_t>(pixelBytes)), 0)
                          << "type " << type << " channels " << channels << " image " << rows << "x" << cols
                          << " margins " << mx << "," << my << " roi " << roi.top << "," << roi.left << ","
                          << roi.bottom << "," << roi.right << " pixel " << r << "," << c;
                    }
                }
            }
        }
  // Guards against the nested loops quietly running far fewer cases.
  EXPECT_GT(cases, 100000);
}

TEST(VelmVolBuffer, MirroringOutsideTheContractStaysInsideTheBuffer) {
  // Regions above or left of original, or beside it, read only their own memory (checked
  // by the address sanitizer) and leave the pixels inside original alone.
  const struct {
    zRect roi, original;
    int mx, my;
  } cases[] = {{{-6, -6, -2, -2}, {0, 0, 5, 5}, 3, 3},
               {{-3, 0, 2, 3}, {0, 0, 5, 5}, 2, 2},
               {{0, -4, 3, 1}, {0, 0, 5, 5}, 4, 1},
               {{-20, -20, -18, -18}, {0, 0, 2, 2}, 1, 1}};
  for (const auto& c : cases) {
    VelmVolBuffer buffer;
    ASSERT_EQ(buffer.alloc(kVelmDataTypeUInt16, 3, c.roi, c.original, c.mx, c.my), 0);
    // The allocation spans rows*rowBytes from memRoi's top-left, so this clears margins and inside
    // alike.
    memset(buffer.memory, 0, static_cast<size_t>(buffer.rows) * buffer.rowBytes);
    // For the last case the memory region {-21,-21,-17,-17} misses original entirely and only the
    // sanitizer check remains.
    const zRect inside = buffer.memRoi.Intersection(c.original);
    for (int r = inside.top; r < inside.bottom; ++r)
      for (int col = inside.left; col < inside.right; ++col)
        memset(const_cast<uint8_t*>(PixelAt(buffer, r, col)), 0x5A, static_cast<size_t>(buffer.pixelBytes));
    EXPECT_EQ(buffer.mirror_edges_4sections(), 0);
    for (int r = inside.top; r < inside.bottom; ++r)
      for (int col = inside.left; col < inside.right; ++col) EXPECT_EQ(*PixelAt(buffer, r, col), 0x5A);
  }
}

// ---------------------------------------------------------------- buffers over images

using VelmStoreTest::Image;

const _VelmRect kBounds{5, -3, 12, 10};  // x, y, width, height: rows -3 .. 6, columns 5 .. 16

Image PatternImage(VelmImageDataSourceType store, int depth, int planes, unsigned seed) {
  // Writes rowBytes*height pattern bytes, so later reads can be compared with known data.
  Image image = VelmStoreTest::MakeStore(store, kBounds, depth, planes);
  EXPECT_EQ(VelmStoreTest::WriteAll(image.get(), VelmStoreTest::Pattern(
                                                     static_cast<size_t>(image->rowBytes * kBounds.height), seed)),
            0);
  return image;
}

// The image's pixel (r, c) in a whole packed read.
const uint8_t* ImagePixel(const std::vector<uint8_t>& all, CImageRec* image, int r, int c) {
  // Offsets are relative to kBounds' top-left (column 5, row -3). For example, pixel (row 0,
  // column 5) sits at 3*rowBytes.
  return &all[static_cast<size_t>((r - kBounds.y) * image->rowBytes + (c - kBounds.x) * image->colBytes)];
}

VelmDataType TypeOfDepth(int depth) {
  // Any depth other than 8 or 16 maps to Flt32, so 32 here means float samples.
  return depth == 8 ? kVelmDataTypeUInt8 : depth == 16 ? kVelmDataTypeUInt16 : kVelmDataTypeFlt32;
}

// Ways a buffer's changes reach its image.
enum class Flush { kWriteBuffer, kDealloc, kDestruction };

TEST(VelmVolBuffer, ImageBackedBuffersReadMirrorAndWriteBackInsideTheImage) {
  const VelmImageDataSourceType stores[] = {kVelmImageDataSourceMemory, kVelmImageDataSourceFile,
                                            kVelmImageDataSourceMemMap};
  // The roi at the top-left corner, at the right edge, and inside with margins inside.
  const zRect rois[] = {{-3, 5, 1, 10}, {0, 12, 5, 17}, {0, 8, 3, 12}};
  unsigned seed = 1;
  for (VelmImageDataSourceType store : stores)
    for (int depth : {8, 16, 32})
      for (const zRect& roi : rois)
        for (Flush flush : {Flush::kWriteBuffer, Flush::kDealloc, Flush::kDestruction}) {
          SCOPED_TRACE(testing::Message() << VelmStoreTest::StoreName(store) << " depth " << depth << " roi "
                                          << roi.top << "," << roi.left << " flush " << static_cast<int>(flush));
          const int planes = 3;
          Image image = PatternImage(store, depth, planes, ++seed);
          const std::vector<uint8_t> before = VelmStoreTest::ReadAll(image.get());
          // Held by pointer so the kDestruction case can destroy it mid-test with reset.
          auto buffer = std::make_unique<VelmVolBuffer>();
          // Margins are 2 columns and 3 rows, matching the 2 and 3 given to copyMakeBorder below.
          ASSERT_EQ(buffer->alloc(image.get(), roi, 2, 3), 0);
          EXPECT_EQ(buffer->dataType, TypeOfDepth(depth));
          EXPECT_EQ(buffer->channels, planes);
          EXPECT_EQ(buffer->bitsPerSample, depth);
          EXPECT_FALSE(buffer->ownsMemory);
          EXPECT_EQ(buffer->refCount, 1);
          EXPECT_EQ(buffer->image, image.get());
          EXPECT_EQ(buffer->original, zRect(kBounds));
          EXPECT_EQ(buffer->memRoi, roi.ExpandedBy(2, 3));
          const size_t px = static_cast<size_t>(buffer->pixelBytes);
          // Buffer and image pixels must have the same size for the byte comparisons to line up.
          ASSERT_EQ(px, static_cast<size_t>(image->colBytes));

          // Inside the image the image's pixels, outside them OpenCV's reflection of them.
          const cv::Mat whole(kBounds.height, kBounds.width, CvType(buffer->dataType, planes),
                              const_cast<uint8_t*>(before.data()));
          cv::Mat mirrored;
          cv::copyMakeBorder(whole, mirrored, 3, 3, 2, 2, cv::BORDER_REFLECT_101);
          const zRect m = buffer->memRoi;
          for (int r = m.top; r < m.bottom; ++r)
            for (int c = m.left; c < m.right; ++c)
              ASSERT_EQ(memcmp(PixelAt(*buffer, r, c), mirrored.ptr(r - kBounds.y + 3, c - kBounds.x + 2), px), 0)
                  << r << "," << c;

          // New bytes everywhere in the memory region, margins outside the image included.
          const std::vector<uint8_t> fresh = VelmStoreTest::Pattern(static_cast<size_t>(m.Pixels()) * px, seed + 100);
          for (int r = m.top; r < m.bottom; ++r)
            memcpy(const_cast<uint8_t*>(PixelAt(*buffer, r, m.left)),
                   &fresh[static_cast<size_t>(r - m.top) * m.Width() * px], m.Width() * px);
          switch (flush) {
            // An empty rect writes the buffer's whole region, clipped to the image.
            case Flush::kWriteBuffer: EXPECT_EQ(buffer->writeBuffer(image.get(), zRect()), 0); break;
            case Flush::kDealloc:
              EXPECT_EQ(buffer->dealloc(), 0);
              EXPECT_EQ(buffer->memory, nullptr);
              break;
            case Flush::kDestruction: buffer.reset(); break;
          }
          const std::vector<uint8_t> after = VelmStoreTest::ReadAll(image.get());
          // Only pixels inside both memRoi and the image change. For the first roi, memRoi is
          // {-6,3,4,12}, so rows -3 to 3 and columns 5 to 11 take fresh bytes. Contains takes
          // column first, then row.
          for (int r = kBounds.y; r < kBounds.y + kBounds.height; ++r)
            for (int c = kBounds.x; c < kBounds.x + kBounds.width; ++c) {
              const uint8_t* want = m.Contains(c, r)
                                        ? &fresh[(static_cast<size_t>(r - m.top) * m.Width() + (c - m.left)) * px]
                                        : ImagePixel(before, image.get(), r, c);
              ASSERT_EQ(memcmp(ImagePixel(after, image.get(), r, c), want, px), 0) << r << "," << c;
            }
        }
}

TEST(VelmVolBuffer, ViewsInsideAMemoryImageWriteAtOnce) {
  Image image = PatternImage(kVelmImageDataSourceMemory, 16, 4, 3);
  VelmVolBuffer buffer;
  ASSERT_EQ(buffer.alloc(image.get(), zRect(0, 8, 3, 12), 1, 1), 0);
  // A memory store lets the buffer point straight at the image's rows, so writes appear without a
  // flush.
  EXPECT_EQ(buffer.rowBytes, image->rowBytes) << "the image's own rows";
  EXPECT_EQ(buffer.dataType, kVelmDataTypeUInt16);
  EXPECT_EQ(buffer.channels, 4);
  EXPECT_EQ(buffer.minValue, 0.0f);
  EXPECT_EQ(buffer.maxValue, 65535.0f);
  // 8 bytes is one pixel of 4 channels of 16 bits, at (2,9) inside roi {0,8,3,12}.
  memset(const_cast<uint8_t*>(PixelAt(buffer, 2, 9)), 0xEE, 8);
  const std::vector<uint8_t> now = VelmStoreTest::ReadAll(image.get());
  EXPECT_EQ(*ImagePixel(now, image.get(), 2, 9), 0xEE) << "no flush needed";
}

TEST(VelmVolBuffer, ImageBackedRefusals) {
  // A depth of 1 gives a 1-bit image, which alloc refuses with 1004.
  Image oneBit = VelmStoreTest::MakeStore(kVelmImageDataSourceMemory, kBounds, 1, 1);
  ASSERT_TRUE(oneBit);
  Image image = PatternImage(kVelmImageDataSourceFile, 8, 3, 4);
  const struct {
    const char* what;
    CImageRec* image;
    zRect roi;
    int status;
  } cases[] = {
      {"1-bit image", oneBit.get(), {0, 5, 2, 7}, 1004},
      {"roi one row below the image", image.get(), {0, 5, 8, 7}, 1002},
      {"roi one column right of the image", image.get(), {0, 5, 2, 18}, 1002},
      {"empty roi", image.get(), {0, 5, 0, 7}, 1002},
      {"no image", nullptr, {0, 5, 2, 7}, 1005},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VelmVolBuffer buffer;
    EXPECT_EQ(buffer.alloc(c.image, c.roi, 1, 1), c.status);
    EXPECT_EQ(buffer.memory, nullptr);
  }
  VelmVolBuffer above;
  // Unlike bottom and right, a top above the image is not refused, as with makeRoi.
  EXPECT_EQ(above.alloc(image.get(), zRect(-5, 5, 2, 9), 1, 1), 0) << "a roi above the image is accepted";
}

TEST(VelmVolBuffer, WriteBufferIntoAnotherImage) {
  Image own = PatternImage(kVelmImageDataSourceFile, 8, 3, 5);
  Image other = PatternImage(kVelmImageDataSourceMemory, 8, 3, 6);
  const std::vector<uint8_t> otherBefore = VelmStoreTest::ReadAll(other.get());
  const zRect roi(0, 7, 3, 11);
  VelmVolBuffer backed;
  ASSERT_EQ(backed.alloc(own.get(), roi, 2, 1), 0);
  // Read after alloc, so the expected bytes are those the buffer loaded.
  const std::vector<uint8_t> ownBefore = VelmStoreTest::ReadAll(own.get());
  // Only roi's pixels reach other; the margins read into the buffer are not written there.
  EXPECT_EQ(backed.writeBuffer(other.get(), roi), 0);
  std::vector<uint8_t> otherAfter = VelmStoreTest::ReadAll(other.get());
  for (int r = kBounds.y; r < kBounds.y + kBounds.height; ++r)
    for (int c = kBounds.x; c < kBounds.x + kBounds.width; ++c) {
      const uint8_t* want = roi.Contains(c, r) ? ImagePixel(ownBefore, own.get(), r, c)
                                               : ImagePixel(otherBefore, other.get(), r, c);
      ASSERT_EQ(memcmp(ImagePixel(otherAfter, other.get(), r, c), want, 3), 0) << r << "," << c;
    }
  // The buffer still views its own image: later changes go there at the flush, not to other.
  EXPECT_EQ(backed.image, own.get());
  // Pixel (1,8) is inside roi {0,7,3,11}, so the next flush to own carries it.
  memset(const_cast<uint8_t*>(PixelAt(backed, 1, 8)), 0x44, 3);
  EXPECT_EQ(backed.writeBuffer(own.get(), zRect()), 0);
  EXPECT_EQ(*ImagePixel(VelmStoreTest::ReadAll(own.get()), own.get(), 1, 8), 0x44);
  otherAfter = VelmStoreTest::ReadAll(other.get());
  EXPECT_NE(*ImagePixel(otherAfter, other.get(), 1, 8), 0x44);
  // A null target is refused with 1074 for an image-backed buffer, unlike the own-memory buffer
  // below.
  EXPECT_EQ(backed.writeBuffer(nullptr, roi), 1074) << "no view without an image";

  // An own-memory buffer writes into any image again and again, only inside it.
  VelmVolBuffer owned;
  // Margins 0 make memRoi equal roi: rows -2 to 1, columns 3 to 6.
  ASSERT_EQ(owned.alloc(kVelmDataTypeUInt8, 3, zRect(-2, 3, 2, 7), zRect(-3, 0, 20, 20), 0, 0), 0);
  memset(owned.memory, 0x21, static_cast<size_t>(owned.rows) * owned.rowBytes);
  EXPECT_EQ(owned.writeBuffer(nullptr, zRect()), 0) << "its own (null) image: nothing to do";
  EXPECT_EQ(owned.writeBuffer(other.get(), zRect()), 0);
  otherAfter = VelmStoreTest::ReadAll(other.get());
  EXPECT_EQ(*ImagePixel(otherAfter, other.get(), -2, 5), 0x21);
  EXPECT_EQ(*ImagePixel(otherAfter, other.get(), 1, 6), 0x21);
  // Row 2 is just past roi's bottom, so it keeps other's bytes.
  EXPECT_NE(*ImagePixel(otherAfter, other.get(), 2, 6), 0x21);
  // Writing into an image does not attach the buffer to it.
  EXPECT_EQ(owned.image, nullptr);
  // Other is restored so that the next write shows the buffer kept its bytes.
  VelmStoreTest::WriteAll(other.get(), otherBefore);
  EXPECT_EQ(owned.writeBuffer(other.get(), zRect()), 0);
  EXPECT_EQ(*ImagePixel(VelmStoreTest::ReadAll(other.get()), other.get(), -2, 5), 0x21) << "written again";
  Image wide = PatternImage(kVelmImageDataSourceMemory, 16, 3, 7);
  // The wide image has 6-byte pixels against the buffer's 3.
  EXPECT_EQ(owned.writeBuffer(wide.get(), zRect()), 1005) << "another pixel size";
}

TEST(VelmVolBuffer, StatusesThrownByTheAccessorAreAnswered) {
  CoreRef<CImageRec> failing = CoreRef<CImageRec>::Adopt(TestImageRec::Make(kBounds, 8, 3, kVelmColorSpaceRGB, 0));
  auto* test = static_cast<TestImageRec*>(failing.get());
  test->noBuffer = true;
  // The status set in failReads comes back from alloc unchanged, and no memory is kept.
  test->failReads = 1006;
  VelmVolBuffer unread;
  EXPECT_EQ(unread.alloc(failing.get(), zRect(0, 6, 2, 8), 1, 1), 1006);
  EXPECT_EQ(unread.memory, nullptr);
  test->failReads = 0;
  auto buffer = std::make_unique<VelmVolBuffer>();
  ASSERT_EQ(buffer->alloc(failing.get(), zRect(0, 6, 2, 8), 1, 1), 0);
  test->failWrites = 1025;
  EXPECT_EQ(buffer->writeBuffer(failing.get(), zRect()), 1025);
  // The failed writeBuffer leaves the write-back pending, so dealloc tries it again, answers 1025,
  // and still frees memory.
  EXPECT_EQ(buffer->dealloc(), 1025) << "the write-back is still pending";
  EXPECT_EQ(buffer->memory, nullptr);

  // Destroyed with a write-back that fails: logged and dropped, nothing thrown.
  test->failWrites = 0;
  auto dropped = std::make_unique<VelmVolBuffer>();
  ASSERT_EQ(dropped->alloc(failing.get(), zRect(0, 6, 2, 8), 1, 1), 0);
  test->failWrites = 1025;
  LogCapture log;
  // The destructor cannot return a status, so the failure appears only in the captured log.
  dropped.reset();
  EXPECT_NE(log.All().find("1025"), std::string::npos);
  test->failWrites = 0;
}

}  // namespace
}  // namespace velm_vol_buffer_tests
