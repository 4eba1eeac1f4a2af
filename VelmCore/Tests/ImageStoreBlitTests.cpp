// The pull blit of the contiguous stores: resampling through the blitter, in place or
// through a read block, the record's dispatch for equal sizes and other filters, clipping;
// blits between two records in opposite directions at once, on every store.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <tuple>

#include "Image/ImageStoreBlit.h"
#include "ImageStoreTestSupport.h"
#include "LogCapture.h"
#include "TestImageRec.h"
#include "VelmAccelerate/VelmBlitter.h"

namespace {

using namespace VelmStoreTest;

// A memory record that does not offer its buffer to a blit, so pixels come through Read.
class ReadOnlySource : public CImageRecMemory {
 public:
  bool IsContiguous() override { return false; }
};

enum SourceKind { kMemorySource, kMappedSource, kReadSource };

Image MakeSource(SourceKind kind, _VelmRect rect, int depth, int planes) {
  if (kind == kMemorySource) return MakeStore(kVelmImageDataSourceMemory, rect, depth, planes);
  if (kind == kMappedSource) return MakeStore(kVelmImageDataSourceMemMap, rect, depth, planes);
  auto* source = new ReadOnlySource;
  Image image = Image::Adopt(source);
  if (source->Initialize(rect, depth, planes, kVelmColorSpaceRGB, 0, kVelmImageDataSourceMemory, true)) return Image();
  return image;
}

// What the blitter makes of the packed pixels of a whole source, resampled to dw x dh.
std::vector<uint8_t> Expected(const std::vector<uint8_t>& src, int sw, int sh, int dw, int dh, int planes, int depth,
                              VelmAccelerateBlitMode filter) {
  const int pixel = planes * depth / 8;
  std::vector<uint8_t> out(static_cast<size_t>(dw * dh * pixel), 0);
  CBlitter* blitter = nullptr;
  EXPECT_EQ(VelmBlitterCreate({0, 0, sw, sh}, {0, 0, dw, dh}, planes, depth, filter, &blitter), 0);
  _VelmRect roi{}, filterRoi{};
  EXPECT_EQ(VelmBlitterGetSourceROI(blitter, {0, 0, dw, dh}, &roi, &filterRoi), 0);
  const uint8_t* first = src.data() + (filterRoi.y * sw + filterRoi.x) * pixel;
  EXPECT_EQ(VelmBlitterBlit(blitter, const_cast<uint8_t*>(first), sw * pixel, roi, filterRoi, out.data(), dw * pixel,
                            {0, 0, dw, dh}),
            0);
  VelmBlitterRelease(blitter);
  return out;
}

// The packed pixels of rect of a whole-image byte vector.
std::vector<uint8_t> Crop(const std::vector<uint8_t>& all, int width, int pixel, _VelmRect rect) {
  std::vector<uint8_t> out;
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const auto row = all.begin() + (static_cast<ptrdiff_t>(y) * width + rect.x) * pixel;
    out.insert(out.end(), row, row + static_cast<ptrdiff_t>(rect.width) * pixel);
  }
  return out;
}

class ImageStoreBlit : public ::testing::TestWithParam<std::tuple<VelmImageDataSourceType, SourceKind>> {
 protected:
  VelmImageDataSourceType DstKind() const { return std::get<0>(GetParam()); }
  SourceKind SrcKind() const { return std::get<1>(GetParam()); }
};

struct ResampleCase {
  int depth, planes;
  VelmBlitMode mode;
  VelmAccelerateBlitMode filter;
};

TEST_P(ImageStoreBlit, ResamplesThroughTheBlitter) {
  const ResampleCase cases[] = {
      {8, 4, kVelmBlitModeBilinear, kVelmAccelerateBlitLinear},
      {8, 3, kVelmBlitModeDefault, kVelmAccelerateBlitLinear},
      {16, 4, kVelmBlitModeBicubic, kVelmAccelerateBlitCubic},
      {16, 1, kVelmBlitModeLanczos3, kVelmAccelerateBlitLanczos3},
      {8, 1, static_cast<VelmBlitMode>(9), kVelmAccelerateBlitLinear},
  };
  for (const ResampleCase& c : cases) {
    SCOPED_TRACE(c.depth * 100 + c.planes * 10 + c.mode);
    ASSERT_TRUE(VelmBlitterSupported(c.filter, c.planes, c.depth));
    const int pixel = c.planes * c.depth / 8;
    Image src = MakeSource(SrcKind(), {-3, 4, 41, 29}, c.depth, c.planes);
    Image dst = MakeStore(DstKind(), {7, -2, 30, 22}, c.depth, c.planes);
    ASSERT_TRUE(src && dst);
    const std::vector<uint8_t> srcPixels = Pattern(41 * 29 * pixel, 11);
    ASSERT_EQ(WriteAll(src.get(), srcPixels), 0);
    const std::vector<uint8_t> background = Pattern(30 * 22 * pixel, 12);
    ASSERT_EQ(WriteAll(dst.get(), background), 0);

    // A 23 x 17 part of the source into a 12 x 9 part of the destination.
    const _VelmRect srcPart{-3 + 5, 4 + 6, 23, 17};
    const _VelmRect dstPart{7 + 10, -2 + 4, 12, 9};
    ASSERT_EQ(dst->Blit2(dstPart, src.get(), srcPart, 1, c.mode, nullptr), 0);

    const std::vector<uint8_t> want = Expected(Crop(srcPixels, 41, pixel, {5, 6, 23, 17}), 23, 17, 12, 9, c.planes,
                                               c.depth, c.filter);
    const std::vector<uint8_t> got = ReadAll(dst.get());
    EXPECT_EQ(Crop(got, 30, pixel, {10, 4, 12, 9}), want);
    // Everything outside the part is as it was.
    std::vector<uint8_t> outside = got, before = background;
    for (int y = 4; y < 13; ++y) {
      std::fill_n(outside.begin() + (y * 30 + 10) * pixel, 12 * pixel, 0);
      std::fill_n(before.begin() + (y * 30 + 10) * pixel, 12 * pixel, 0);
    }
    EXPECT_EQ(outside, before);
    EXPECT_EQ(dst->size, DstKind() == kVelmImageDataSourceMemMap ? 0 : dst->rowBytes * 22);  // all unlocked
  }
}

TEST_P(ImageStoreBlit, EqualSizesAndNearestTakeTheRecordsDispatch) {
  const struct {
    _VelmRect srcRect, dstRect;
    VelmBlitMode mode;
  } cases[] = {
      {{2, 3, 10, 8}, {0, 1, 10, 8}, kVelmBlitModeLanczos3},  // equal sizes: a copy, whatever the mode
      {{0, 0, 16, 12}, {0, 0, 16, 12}, kVelmBlitModeBilinear},
      {{1, 1, 13, 9}, {2, 0, 7, 11}, kVelmBlitModeNearest},    // the blitter has no nearest filter
  };
  for (const auto& c : cases) {
    Image src = MakeSource(SrcKind(), {0, 0, 16, 12}, 8, 3);
    Image dst = MakeStore(DstKind(), {0, 0, 16, 12}, 8, 3);
    CoreRef<TestImageRec> expected =
        CoreRef<TestImageRec>::Adopt(TestImageRec::Make({0, 0, 16, 12}, 8, 3, kVelmColorSpaceRGB, 0));
    const std::vector<uint8_t> pixels = Pattern(16 * 12 * 3, 4);
    ASSERT_EQ(WriteAll(src.get(), pixels), 0);
    ASSERT_EQ(WriteAll(dst.get(), std::vector<uint8_t>(pixels.size(), 0)), 0);
    ASSERT_EQ(dst->Blit2(c.dstRect, src.get(), c.srcRect, 1, c.mode, nullptr), 0);
    ASSERT_EQ(src->Blit(c.srcRect, expected.get(), c.dstRect, 1, c.mode, nullptr), 0);
    EXPECT_EQ(ReadAll(dst.get()), expected->fPixels);
  }
}

TEST_P(ImageStoreBlit, RectanglesReachingOutsideAreClippedAndReported) {
  Image src = MakeSource(SrcKind(), {0, 0, 20, 20}, 8, 4);
  Image dst = MakeStore(DstKind(), {0, 0, 10, 10}, 8, 4);
  ASSERT_EQ(WriteAll(src.get(), std::vector<uint8_t>(20 * 20 * 4, 200)), 0);
  ASSERT_EQ(WriteAll(dst.get(), std::vector<uint8_t>(10 * 10 * 4, 7)), 0);
  LogCapture log;
  // The destination rectangle hangs over the right edge: its inside part is filled.
  ASSERT_EQ(dst->Blit2({5, 0, 10, 10}, src.get(), {0, 0, 20, 20}, 1, kVelmBlitModeBilinear, nullptr), 0);
  EXPECT_NE(log.All().find("Bounds check failure"), std::string::npos);
  const std::vector<uint8_t> got = ReadAll(dst.get());
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(got[(y * 10 + x) * 4], x < 5 ? 7 : 200) << x << "," << y;
}

TEST_P(ImageStoreBlit, SourcesOfAnotherLayoutAreRefused) {
  Image src = MakeSource(SrcKind(), {0, 0, 20, 20}, 16, 4);
  Image dst = MakeStore(DstKind(), {0, 0, 10, 10}, 8, 4);
  LogCapture log;
  EXPECT_EQ(dst->Blit2({0, 0, 10, 10}, src.get(), {0, 0, 20, 20}, 1, kVelmBlitModeBilinear, nullptr), 1005);
  EXPECT_EQ(dst->Blit2({0, 0, 10, 10}, nullptr, {0, 0, 20, 20}, 1, kVelmBlitModeBilinear, nullptr), 1005);
}

std::string PairName(const ::testing::TestParamInfo<std::tuple<VelmImageDataSourceType, SourceKind>>& info) {
  static const char* const kSources[] = {"FromMemory", "FromMapped", "FromReads"};
  return std::string(StoreName(std::get<0>(info.param))) + kSources[std::get<1>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Stores, ImageStoreBlit,
                         ::testing::Combine(::testing::Values(kVelmImageDataSourceMemory, kVelmImageDataSourceMemMap),
                                            ::testing::Values(kMemorySource, kMappedSource, kReadSource)),
                         PairName);

TEST(ImageStoreBlitFilter, ModesMapOntoTheBlitterFilters) {
  EXPECT_EQ(ImageStoreBlitFilter(kVelmBlitModeDefault), kVelmAccelerateBlitLinear);
  EXPECT_EQ(ImageStoreBlitFilter(kVelmBlitModeNearest), kVelmAccelerateBlitNearest);
  EXPECT_EQ(ImageStoreBlitFilter(kVelmBlitModeBilinear), kVelmAccelerateBlitLinear);
  EXPECT_EQ(ImageStoreBlitFilter(kVelmBlitModeBicubic), kVelmAccelerateBlitCubic);
  EXPECT_EQ(ImageStoreBlitFilter(kVelmBlitModeLanczos3), kVelmAccelerateBlitLanczos3);
  EXPECT_EQ(ImageStoreBlitFilter(static_cast<VelmBlitMode>(5)), kVelmAccelerateBlitLinear);
  EXPECT_EQ(ImageStoreBlitFilter(static_cast<VelmBlitMode>(-1)), kVelmAccelerateBlitLinear);
}

// Two threads blit between the same two records in opposite directions, one scaling down
// and the other up, on each path (the blitter, the record's copy, its nearest stretch) and
// between the stores: a blit holds both records, so unless every blit takes them in one
// order, each thread holds one and waits for the other for ever.
TEST(ImageStoreBlitThreads, OppositeBlitsBetweenTwoRecordsAlwaysFinish) {
  constexpr int kRounds = 200;
  const _VelmRect whole{0, 0, 48, 40};
  const struct {
    VelmImageDataSourceType x, y;
  } stores[] = {{kVelmImageDataSourceMemory, kVelmImageDataSourceMemory},
                {kVelmImageDataSourceMemMap, kVelmImageDataSourceFile},
                {kVelmImageDataSourceFile, kVelmImageDataSourceMemory},
                {kVelmImageDataSourceFile, kVelmImageDataSourceFile}};
  const struct {
    _VelmRect part;
    VelmBlitMode mode;
  } paths[] = {{{3, 2, 24, 20}, kVelmBlitModeBilinear}, {whole, kVelmBlitModeBilinear}, {{0, 5, 30, 17}, kVelmBlitModeNearest}};
  for (const auto& store : stores) {
    for (const auto& path : paths) {
      SCOPED_TRACE(std::string(StoreName(store.x)) + " and " + StoreName(store.y) + ", mode " +
                   std::to_string(path.mode) + ", part " + std::to_string(path.part.width));
      Image x = MakeStore(store.x, whole, 8, 4);
      Image y = MakeStore(store.y, whole, 8, 4);
      ASSERT_TRUE(x && y);
      ASSERT_EQ(WriteAll(x.get(), Pattern(48 * 40 * 4, 1)), 0);
      ASSERT_EQ(WriteAll(y.get(), Pattern(48 * 40 * 4, 2)), 0);
      std::atomic<int> done{0}, failed{0};
      const auto blits = [&](CImageRec* dst, _VelmRect dstRect, CImageRec* src, _VelmRect srcRect) {
        return [&, dst, dstRect, src, srcRect] {
          for (int i = 0; i < kRounds; ++i) {
            if (dst->Blit2(dstRect, src, srcRect, 1, path.mode, nullptr) != 0) ++failed;
            ++done;
          }
        };
      };
      FinishOrExit({blits(y.get(), path.part, x.get(), whole), blits(x.get(), whole, y.get(), path.part)},
                   std::chrono::seconds(240), "opposite blits");
      EXPECT_EQ(done.load(), 2 * kRounds);
      EXPECT_EQ(failed.load(), 0);
    }
  }
}

}  // namespace
