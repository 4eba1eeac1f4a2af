#include "Image/VelmVolBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/core.hpp>
#include <vector>

#include "ImageStoreTestHelpers.h"

namespace {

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
    EXPECT_EQ(buffer.origin + static_cast<int64_t>(c.memRoi.top) * c.rowBytes +
                  static_cast<int64_t>(c.memRoi.left) * buffer.pixelBytes,
              buffer.memory);
  }
}

TEST(VelmVolBuffer, MakeRoiMovesAShortOriginalAndSaysSo) {
  VelmVolBuffer buffer;
  EXPECT_EQ(buffer.makeRoi(0, zRect(0, 0, 8, 9), zRect(0, 0, 5, 5), 1, 1), 1005);
  EXPECT_EQ(buffer.original, zRect(0, 0, 8, 9));
  EXPECT_EQ(buffer.memRoi, zRect(-1, -1, 9, 10));
  EXPECT_EQ(buffer.makeRoi(0, zRect(2, 2, 4, 4), zRect(3, 3, 5, 5), 1, 1), 0) << "top and left are not compared";
}

const uint8_t* PixelAt(const VelmVolBuffer& buffer, int r, int c) {
  return buffer.origin + static_cast<int64_t>(r) * buffer.rowBytes + static_cast<int64_t>(c) * buffer.pixelBytes;
}

// The samples of a test image of rows x cols pixels with distinct bytes.
std::vector<uint8_t> Samples(int rows, int cols, int pixelBytes, unsigned seed) {
  return VelmStoreTest::Pattern(static_cast<size_t>(rows) * cols * pixelBytes, seed);
}

// Writes the original's samples into every pixel of the memory region inside original.
void FillInside(VelmVolBuffer& buffer, const std::vector<uint8_t>& data) {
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
  const struct {
    int r, c, fromR, fromC;
  } copies[] = {{-1, 4, 1, 4}, {-2, 4, 2, 4}, {10, 4, 8, 4}, {11, 4, 7, 4}, {4, -1, 4, 1},
                {-1, -1, 1, 1}, {-1, 11, 1, 7}, {11, 11, 7, 7}, {-2, -2, 2, 2}, {5, 10, 5, 8}};
  for (const auto& c : copies) EXPECT_EQ(*PixelAt(buffer, c.r, c.c), 10 * c.fromR + c.fromC) << c.r << "," << c.c;
}

// The OpenCV matrix type of the buffer's samples.
int CvType(VelmDataType type, int channels) {
  const int depths[] = {-1, CV_8U, CV_16U, CV_16S, CV_32S, CV_32F};
  return CV_MAKETYPE(depths[type], channels);
}

// One axis of a region: the low half, the high half, or the inside without the edges.
struct Span {
  int begin, end;
};

std::vector<Span> Spans(int n) {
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
                  for (int r = buffer.memRoi.top; r < buffer.memRoi.bottom; ++r)
                    for (int c = buffer.memRoi.left; c < buffer.memRoi.right; ++c) {
                      const uint8_t* want = expected.ptr(r - where.top + my, c - where.left + mx);
                      ASSERT_EQ(memcmp(PixelAt(buffer, r, c), want, static_cast<size_t>(pixelBytes)), 0)
                          << "type " << type << " channels " << channels << " image " << rows << "x" << cols
                          << " margins " << mx << "," << my << " roi " << roi.top << "," << roi.left << ","
                          << roi.bottom << "," << roi.right << " pixel " << r << "," << c;
                    }
                }
            }
        }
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
    memset(buffer.memory, 0, static_cast<size_t>(buffer.rows) * buffer.rowBytes);
    const zRect inside = buffer.memRoi.Intersection(c.original);
    for (int r = inside.top; r < inside.bottom; ++r)
      for (int col = inside.left; col < inside.right; ++col)
        memset(const_cast<uint8_t*>(PixelAt(buffer, r, col)), 0x5A, static_cast<size_t>(buffer.pixelBytes));
    EXPECT_EQ(buffer.mirror_edges_4sections(), 0);
    for (int r = inside.top; r < inside.bottom; ++r)
      for (int col = inside.left; col < inside.right; ++col) EXPECT_EQ(*PixelAt(buffer, r, col), 0x5A);
  }
}

}  // namespace
