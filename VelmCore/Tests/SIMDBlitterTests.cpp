// The built-in resampler against a plain scalar resampler written from its arithmetic:
// filters, taps, centres, normalised weights, a horizontal pass into the pixel type and a
// vertical pass, each sample clamped and truncated.
#include <gtest/gtest.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "VelmAccelerate/BlitKernels.h"
#include "VelmAccelerate/BlitterFilters.h"
#include "VelmAccelerate/SIMDBlitter.h"
#include "VelmAccelerate/VelmBlitter.h"
#include "VelmCore/VelmRect.h"

namespace simd_blitter_tests {
namespace {

// ---- Scalar reference ------------------------------------------------------------------

constexpr float kPi = 3.1415927f;

// Triangle filter of radius 1: the weight falls linearly from 1 at distance 0 to 0 at distance 1,
// so for example x = 0.25 or -0.25 gives 0.75.
float RefLinear(float x) {
  const float t = fabsf(x);
  return t < 1.0f ? 1.0f - t : 0.0f;
}

// Piecewise cubic of radius 2: it gives 5/6 at distance 0 and 1/12 at distance 1 from either
// branch, so the pieces meet there, and it reaches 0 at distance 2.
float RefCubic(float x) {
  const float t = fabsf(x);
  if (t < 1.0f) return (4.5f * t * t * t - 9.0f * t * t + 5.0f) / 6.0f;
  if (t < 2.0f) return (-3.5f * t * t * t + 18.0f * t * t - 30.0f * t + 16.0f) / 6.0f;
  return 0.0f;
}

// Lanczos window of radius 3, computed as 3·sin(πt)·sin(πt/3)/(πt)². Near zero it returns 1
// directly so the quotient is never 0/0.
float RefLanczos3(float x) {
  const float t = fabsf(x);
  if (t < 0.000001f) return 1.0f;
  if (t >= 3.0f) return 0.0f;
  const float pt = kPi * t;
  return 3.0f * sinf(pt) * sinf(pt / 3.0f) / (pt * pt);
}

// Contribution table for one axis. Every destination pixel owns exactly taps consecutive entries,
// and a tap it does not use keeps weight 0.
struct RefAxis {
  int64_t taps = 0;
  std::vector<int64_t> position;  // [pixel * taps + tap], source position
  std::vector<float> weight;      // [pixel * taps + tap]
};

// Mode doubles as the filter radius: 1 is linear, 2 cubic and 3 Lanczos3. When shrinking, the
// kernel is stretched by 1/scale, so more source pixels fall under it. Example, 8 to 4 linear:
// scale 0.5, filterScale 2, support 2, taps 5. Pixel 0 has centre 0.5 and sources -2..2 with raw
// weights 0, 0.25, 0.75, 0.75, 0.25, normalised to 0, 1/8, 3/8, 3/8, 1/8.
RefAxis RefContributions(int64_t dstSize, int64_t srcSize, int mode) {
  float (*kernel)(float) = mode == 1 ? RefLinear : mode == 2 ? RefCubic : RefLanczos3;
  const float radius = static_cast<float>(mode);
  const float scale = static_cast<float>(dstSize) / static_cast<float>(srcSize);
  const float filterScale = scale < 1.0f ? 1.0f / scale : 1.0f;
  const float support = filterScale * radius;
  RefAxis axis;
  // ceil(2·support + 1) is enough for the widest run from floor(centre − support) to below
  // ceil(centre + support), e.g. 3 taps for linear at scale 1 or above.
  axis.taps = static_cast<int64_t>(ceilf(2.0f * support + 1.0f));
  axis.position.assign(dstSize * axis.taps, 0);
  axis.weight.assign(dstSize * axis.taps, 0.0f);
  for (int64_t i = 0; i < dstSize; ++i) {
    // Maps pixel centres, not pixel edges: when doubling, destination 0 lands on source -0.25 and
    // destination 1 on 0.25.
    const float centre = (static_cast<float>(i) + 0.5f) / scale - 0.5f;
    const int64_t left = static_cast<int64_t>(floorf(centre - support));
    const int64_t right = static_cast<int64_t>(ceilf(centre + support));
    float sum = 0.0f;
    for (int64_t k = 0; k < axis.taps; ++k) {
      const int64_t j = left + k;
      // Points a tap at a valid, clamped source index before it is known whether the tap is used,
      // so a zero-weight tap never indexes outside the source.
      axis.position[i * axis.taps + k] = std::clamp<int64_t>(left, 0, srcSize - 1);
      // Taps at or beyond the right bound keep weight 0 and the clamped left position.
      if (j >= right) continue;
      const float w = kernel((centre - static_cast<float>(j)) / filterScale);
      // Clamping repeats the edge pixel for taps beyond the border, which is how the edges are
      // extended.
      axis.position[i * axis.taps + k] = std::clamp<int64_t>(j, 0, srcSize - 1);
      axis.weight[i * axis.taps + k] = w;
      sum += w;
    }
    // Weights are scaled to sum to 1, so a flat input stays flat. If every weight is zero or the
    // sum is negative, all weights become 0 and the pixel stores 0.
    const float norm = sum > 0.0f ? 1.0f / sum : 0.0f;
    for (int64_t k = 0; k < axis.taps; ++k) axis.weight[i * axis.taps + k] *= norm;
  }
  return axis;
}

// Converts an accumulated float into the sample type exactly as the kernels are expected to: NaN
// or anything not above 0 gives 0, a value above the type's maximum saturates, and the rest is
// truncated, e.g. 63.75 to 63.
template <class T>
T RefStore(float acc) {
  const float maximum = static_cast<float>(std::numeric_limits<T>::max());
  if (!(acc > 0.0f)) return 0;
  if (acc > maximum) return std::numeric_limits<T>::max();
  return static_cast<T>(static_cast<int64_t>(acc));  // truncation toward zero
}

// Resamples a packed image of srcW x srcH pixels of n channels to dstW x dstH.
template <class T>
std::vector<T> RefResize(const std::vector<T>& src, int64_t srcW, int64_t srcH, int n, int64_t dstW, int64_t dstH,
                         int mode) {
  // Each axis has its own table, so width and height may scale in opposite directions.
  const RefAxis ax = RefContributions(dstW, srcW, mode);
  const RefAxis ay = RefContributions(dstH, srcH, mode);
  // The intermediate is every source row already resized horizontally: srcH rows of dstW pixels.
  std::vector<T> rows(srcH * dstW * n);
  for (int64_t r = 0; r < srcH; ++r)
    for (int64_t i = 0; i < dstW; ++i)
      for (int c = 0; c < n; ++c) {
        float acc = 0.0f;
        for (int64_t t = 0; t < ax.taps; ++t)
          acc += static_cast<float>(src[(r * srcW + ax.position[i * ax.taps + t]) * n + c]) * ax.weight[i * ax.taps + t];
        // The horizontal result is stored in T with clamping and truncation before the vertical
        // pass reads it. This rounding point has to match the blitter for the comparison to hold
        // bit for bit.
        rows[(r * dstW + i) * n + c] = RefStore<T>(acc);
      }
  std::vector<T> out(dstH * dstW * n);
  for (int64_t i = 0; i < dstH; ++i)
    for (int64_t x = 0; x < dstW; ++x)
      for (int c = 0; c < n; ++c) {
        float acc = 0.0f;
        // The vertical taps read whole intermediate rows chosen by the y table, for the same
        // column x and channel c.
        for (int64_t t = 0; t < ay.taps; ++t)
          acc += static_cast<float>(rows[(ay.position[i * ay.taps + t] * dstW + x) * n + c]) * ay.weight[i * ay.taps + t];
        out[(i * dstW + x) * n + c] = RefStore<T>(acc);
      }
  return out;
}

// ---- Helpers ---------------------------------------------------------------------------

template <class T>
std::vector<T> RandomPixels(size_t count, unsigned seed) {
  // A fixed seed makes the pixels identical on every run and for every kernel level within a test.
  std::mt19937 rng(seed);
  // The distribution covers the type's whole range, 0..255 or 0..65535, both of which fit in int.
  std::uniform_int_distribution<int> dist(0, std::numeric_limits<T>::max());
  std::vector<T> v(count);
  for (T& s : v) s = static_cast<T>(dist(rng));
  return v;
}

// A blitter of the built-in resampler, created directly so that its kernel level can be set.
template <class T>
CBlitter* MakeBlitter(int n) {
  // Any channel count other than 1, 2 or 3 builds the 4-channel instance. The caller owns the
  // returned object.
  switch (n) {
    case 1:
      return new SIMDBlitter<T, 1, kSIMDSSE41>();
    case 2:
      return new SIMDBlitter<T, 2, kSIMDSSE41>();
    case 3:
      return new SIMDBlitter<T, 3, kSIMDSSE41>();
    default:
      return new SIMDBlitter<T, 4, kSIMDSSE41>();
  }
}

// The cast must name the same instantiation MakeBlitter chose for n, so both switches have to stay
// in step. A false result means the level is refused, and the caller skips it.
template <class T>
bool UseLevel(CBlitter* blitter, int n, BlitKernelLevel level) {
  switch (n) {
    case 1:
      return static_cast<SIMDBlitter<T, 1, kSIMDSSE41>*>(blitter)->useKernelLevel(level);
    case 2:
      return static_cast<SIMDBlitter<T, 2, kSIMDSSE41>*>(blitter)->useKernelLevel(level);
    case 3:
      return static_cast<SIMDBlitter<T, 3, kSIMDSSE41>*>(blitter)->useKernelLevel(level);
    default:
      return static_cast<SIMDBlitter<T, 4, kSIMDSSE41>*>(blitter)->useKernelLevel(level);
  }
}

// Owns the adopted blitter for one loop pass, so it is dropped even when an ASSERT leaves Check
// early.
struct BlitterHolder {
  CoreRef<CBlitter> blitter;
};

// Blits dstRect of the destination with a source buffer that holds exactly the filter region
// the blitter asks for (so a read outside it is caught by the address sanitizer). Returns the
// blit's status; the pixels land in dst (packed, dstW wide).
template <class T>
VelmErrorStatus BlitRect(CBlitter* blitter, const std::vector<T>& src, int64_t srcW, int n, std::vector<T>& dst,
                         int64_t dstW, _VelmRect dstRect) {
  _VelmRect roi{}, filterRoi{};
  // getROI reports the region whose centres are used (roi) and the wider region the taps read
  // (filterRoi). Only filterRoi is copied.
  VelmErrorStatus err = blitter->getROI(dstRect, roi, filterRoi);
  if (err) return err;
  // One window row holds only the filter region's width, not the whole source width.
  const size_t rowSamples = static_cast<size_t>(filterRoi.width) * n;
  std::vector<T> window(rowSamples * filterRoi.height);
  // Copies each row of the filter region out of the packed source into a tightly packed window.
  // The window's row bytes then differ from the source's, which tests that the blitter honours the
  // given stride.
  for (int32_t r = 0; r < filterRoi.height; ++r)
    memcpy(&window[r * rowSamples], &src[((filterRoi.y + r) * srcW + filterRoi.x) * n], rowSamples * sizeof(T));
  // Output starts at the rectangle's corner in dst, while the row bytes stay those of the full
  // destination width.
  T* out = &dst[(static_cast<int64_t>(dstRect.y) * dstW + dstRect.x) * n];
  return blitter->blit(reinterpret_cast<unsigned char*>(window.data()), static_cast<unsigned>(rowSamples * sizeof(T)),
                       roi, filterRoi, reinterpret_cast<unsigned char*>(out),
                       static_cast<unsigned>(dstW * n * sizeof(T)), dstRect);
}

// Every level is tried in turn. Check skips a level the blitter refuses, and the kernel tests skip
// a level that BlitKernelLevelSupported rejects.
const BlitKernelLevel kLevels[] = {BlitKernelLevel::kScalar, BlitKernelLevel::kSSE41, BlitKernelLevel::kAVX2,
                                   BlitKernelLevel::kAVX512};

// Label for SCOPED_TRACE, so a failure shows which kernel level produced it.
const char* LevelName(BlitKernelLevel level) {
  switch (level) {
    case BlitKernelLevel::kScalar:
      return "scalar";
    case BlitKernelLevel::kSSE41:
      return "sse4.1";
    case BlitKernelLevel::kAVX2:
      return "avx2";
    case BlitKernelLevel::kAVX512:
      return "avx512";
  }
  return "?";
}

// ---- Equality with the reference -------------------------------------------------------

struct SizeCase {
  const char* name;
  int32_t srcW, srcH, dstW, dstH;
};

// Cases include scaling by 1, growing, shrinking, shrinking one axis while growing the other,
// extreme ratios both ways, and a one-pixel source whose every tap clamps to pixel 0.
const SizeCase kSizeCases[] = {
    {"Same", 37, 23, 37, 23},
    {"Up", 20, 15, 53, 41},
    {"Down", 150, 90, 41, 33},
    {"DownXUpY", 300, 7, 13, 160},
    {"ExtremeUp", 3, 2, 200, 130},
    {"ExtremeDown", 1000, 600, 3, 2},
    {"SinglePixel", 1, 1, 5, 4},
    {"SeveralTiles", 260, 140, 300, 270},
};

// gtest calls PrintTo to show a SizeCase readably in failure messages.
void PrintTo(const SizeCase& c, std::ostream* os) {
  *os << c.name << " " << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH;
}

// Mode is 1, 2 or 3, matching RefContributions and the blit-mode cast in Check.
typedef std::tuple<SizeCase, int, int, int> ResampleParam;  // sizes, channels, bits, mode

class SIMDBlitterReference : public ::testing::TestWithParam<ResampleParam> {
 protected:
  template <class T>
  void Check() {
    const auto& [sizes, n, bits, mode] = GetParam();
    // The seed depends on channel count and mode, so different combinations get different data,
    // while every level in one run sees the same pixels.
    const std::vector<T> src = RandomPixels<T>(static_cast<size_t>(sizes.srcW) * sizes.srcH * n, 17u + n * 31u + mode);
    // The reference is computed once and compared with every accepted kernel level.
    const std::vector<T> expected = RefResize(src, sizes.srcW, sizes.srcH, n, sizes.dstW, sizes.dstH, mode);
    for (BlitKernelLevel level : kLevels) {
      BlitterHolder holder;
      holder.blitter = CoreRef<CBlitter>::Adopt(MakeBlitter<T>(n));
      if (!UseLevel<T>(holder.blitter.get(), n, level)) continue;
      SCOPED_TRACE(LevelName(level));
      // Setup covers the whole source and the whole destination, both with origin 0,0.
      ASSERT_EQ(0, holder.blitter->setup(VelmRect{0, 0, sizes.srcW, sizes.srcH}, VelmRect{0, 0, sizes.dstW, sizes.dstH},
                                         n, bits, static_cast<VelmAccelerateBlitMode>(mode)));
      std::vector<T> dst(expected.size(), 0);
      ASSERT_EQ(0, BlitRect(holder.blitter.get(), src, sizes.srcW, n, dst, sizes.dstW, VelmRect{0, 0, sizes.dstW, sizes.dstH}));
      // Counts every differing sample but keeps only the index of the first one for the message.
      size_t mismatches = 0, first = 0;
      for (size_t i = 0; i < dst.size(); ++i)
        if (dst[i] != expected[i] && mismatches++ == 0) first = i;
      // Unary + prints uint8_t samples as numbers rather than characters.
      EXPECT_EQ(0u, mismatches) << "first at sample " << first << ": " << +dst[first] << " instead of "
                                << +expected[first];
    }
  }
};

// The bits parameter chooses the sample type: 8 gives uint8_t and anything else uint16_t.
TEST_P(SIMDBlitterReference, EqualsScalarReferenceBitForBit) {
  if (std::get<2>(GetParam()) == 8)
    Check<uint8_t>();
  else
    Check<uint16_t>();
}

// Builds names such as Up_C3_16bit_Cubic. kModes[0] is empty because mode 0 is never instantiated.
std::string ResampleName(const ::testing::TestParamInfo<ResampleParam>& info) {
  static const char* const kModes[] = {"", "Linear", "Cubic", "Lanczos3"};
  return std::string(std::get<0>(info.param).name) + "_C" + std::to_string(std::get<1>(info.param)) + "_" +
         std::to_string(std::get<2>(info.param)) + "bit_" + kModes[std::get<3>(info.param)];
}

// 8 size cases × 4 channel counts × 2 depths × 3 modes gives 192 tests.
INSTANTIATE_TEST_SUITE_P(Sizes, SIMDBlitterReference,
                         ::testing::Combine(::testing::ValuesIn(kSizeCases), ::testing::Values(1, 2, 3, 4),
                                            ::testing::Values(8, 16), ::testing::Values(1, 2, 3)),
                         ResampleName);

// ---- Tiles and rectangles --------------------------------------------------------------

// A destination cut into uneven rectangles, each blitted from only its own source region,
// equals the destination blitted whole.
TEST(SIMDBlitter, RectanglesEqualWholeBlit) {
  struct Case {
    int32_t srcW, srcH, dstW, dstH;
    int n, mode;
  };
  // Each case resizes differently in each direction and uses a different channel count and mode.
  const Case cases[] = {{211, 97, 300, 170, 4, 3}, {640, 480, 150, 131, 3, 2}, {90, 300, 333, 61, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.srcW << "x" << c.srcH << " -> " << c.dstW << "x" << c.dstH);
    const std::vector<uint8_t> src = RandomPixels<uint8_t>(static_cast<size_t>(c.srcW) * c.srcH * c.n, 5);
    CBlitter* blitter = nullptr;
    ASSERT_EQ(0, VelmBlitterCreate(VelmRect{0, 0, c.srcW, c.srcH}, VelmRect{0, 0, c.dstW, c.dstH}, c.n, 8,
                                   static_cast<VelmAccelerateBlitMode>(c.mode), &blitter));
    std::vector<uint8_t> whole(static_cast<size_t>(c.dstW) * c.dstH * c.n, 0);
    ASSERT_EQ(0, BlitRect(blitter, src, c.srcW, c.n, whole, c.dstW, VelmRect{0, 0, c.dstW, c.dstH}));

    std::vector<uint8_t> pieces(whole.size(), 0);
    // Column bounds make a one-pixel-wide strip and uneven widths. Row bounds make a one-row band
    // from 50 to 51. Together they tile the destination exactly once.
    const int32_t xs[] = {0, 1, 77, 129, c.dstW};
    const int32_t ys[] = {0, 50, 51, c.dstH};
    // The 3 row bands by 4 column bands give 12 rectangles, each blitted through its own source
    // window.
    for (int yi = 0; yi + 1 < 4; ++yi)
      for (int xi = 0; xi + 1 < 5; ++xi) {
        const _VelmRect r{xs[xi], ys[yi], xs[xi + 1] - xs[xi], ys[yi + 1] - ys[yi]};
        ASSERT_EQ(0, BlitRect(blitter, src, c.srcW, c.n, pieces, c.dstW, r));
      }
    EXPECT_EQ(whole, pieces);
    VelmBlitterRelease(blitter);
  }
}

// ---- Arithmetic edge cases -------------------------------------------------------------

template <class T>
std::vector<T> Resize(const std::vector<T>& src, int32_t srcW, int32_t srcH, int n, int32_t dstW, int32_t dstH,
                      int mode) {
  CBlitter* blitter = nullptr;
  std::vector<T> dst(static_cast<size_t>(dstW) * dstH * n, 0);
  // The depth is derived from the sample type: 8 bits for uint8_t, 16 for uint16_t.
  EXPECT_EQ(0, VelmBlitterCreate(VelmRect{0, 0, srcW, srcH}, VelmRect{0, 0, dstW, dstH}, n, 8 * sizeof(T),
                                 static_cast<VelmAccelerateBlitMode>(mode), &blitter));
  // On a failed create, the EXPECT above has already recorded the error; a zero image is returned
  // so the caller's comparison fails without a null dereference.
  if (!blitter) return dst;
  EXPECT_EQ(0, BlitRect(blitter, src, srcW, n, dst, dstW, VelmRect{0, 0, dstW, dstH}));
  VelmBlitterRelease(blitter);
  return dst;
}

// At scale 1 the linear taps for pixel i are i-1 with weight kernel(1) = 0 and i with weight 1,
// and i+1 is cut off by the right bound. Each output therefore equals its input exactly.
TEST(SIMDBlitter, LinearAtEqualSizeReproducesInput) {
  for (int n = 1; n <= 4; ++n) {
    const std::vector<uint16_t> src = RandomPixels<uint16_t>(static_cast<size_t>(45) * 31 * n, 3);
    EXPECT_EQ(src, Resize(src, 45, 31, n, 45, 31, 1)) << n << " channels";
  }
}

// Doubling 2 pixels gives centres -0.25, 0.25, 0.75 and 1.25. Pixel 1 mixes 0.75·0 + 0.25·255 =
// 63.75, stored as 63. Pixel 2 gives 191.25, stored as 191. The outer pixels clamp to the edge
// values.
TEST(SIMDBlitter, LinearEnlargementClampsAtEdgesAndTruncates) {
  const std::vector<uint8_t> src = {0, 255};
  EXPECT_EQ((std::vector<uint8_t>{0, 63, 191, 255}), Resize(src, 2, 1, 1, 4, 1, 1));
}

TEST(SIMDBlitter, LinearHalvingAveragesFourPixels) {
  // Weights 1/8, 3/8, 3/8, 1/8 around each centre; the edges repeat the outer pixel.
  const std::vector<uint8_t> src = {0, 8, 16, 24, 32, 40, 48, 56};
  // Traced for pixel 1 (centre 2.5): 8/8 + 16·3/8 + 24·3/8 + 32/8 = 20.
  EXPECT_EQ((std::vector<uint8_t>{5, 20, 36, 51}), Resize(src, 8, 1, 1, 4, 1, 1));
}

TEST(SIMDBlitter, SourceOfOneRowFillsEveryRow) {
  // Every vertical tap reads the one filtered row; rows differ only by the rounding of their
  // normalised weights.
  const std::vector<uint8_t> src = RandomPixels<uint8_t>(19 * 3, 11);
  for (int mode = 1; mode <= 3; ++mode) {
    // The source has 1 row and 19 columns of 3 channels, and it is grown to 40 × 9.
    const std::vector<uint8_t> dst = Resize(src, 19, 1, 3, 40, 9, mode);
    EXPECT_EQ(RefResize(src, 19, 1, 3, 40, 9, mode), dst);
    for (int r = 1; r < 9; ++r)
      for (int i = 0; i < 40 * 3; ++i) ASSERT_NEAR(dst[i], dst[r * 40 * 3 + i], 1) << "mode " << mode;
  }
}

// At scale 1 the cubic weights at distances 0 and ±1 are 5/6 and 1/12 each, already summing to 1.
// Pixels two away get kernel(2) = 0.
TEST(SIMDBlitter, CubicSpreadsAnIsolatedSample) {
  // At equal sizes the cubic with B = C = 0.5 does not reproduce its input.
  const std::vector<uint16_t> src = {0, 0, 0, 60000, 0, 0, 0};
  const std::vector<uint16_t> dst = Resize(src, 7, 1, 1, 7, 1, 2);
  // 60000 spreads as 1/12, 5/6, 1/12, give or take the rounding of the normalised weights.
  EXPECT_NEAR(5000, dst[2], 2);
  EXPECT_NEAR(50000, dst[3], 2);
  EXPECT_NEAR(5000, dst[4], 2);
  EXPECT_EQ(0, dst[1]);
  EXPECT_EQ(0, dst[5]);
}

// Checks the library filters at a few points against the values the reference formulas give there.
TEST(SIMDBlitter, FilterValues) {
  EXPECT_EQ(1.0f, lanczos3Filter(0.0f));
  EXPECT_EQ(0.0f, lanczos3Filter(3.0f));
  EXPECT_EQ(0.0f, lanczos3Filter(-4.5f));
  EXPECT_GT(0.0f, lanczos3Filter(1.5f));  // a negative lobe
  EXPECT_EQ(0.5f, linearFilter(-0.5f));
  EXPECT_EQ(0.0f, linearFilter(1.0f));
  EXPECT_FLOAT_EQ(5.0f / 6.0f, cubicFilter(0.0f));
  EXPECT_FLOAT_EQ(1.0f / 12.0f, cubicFilter(1.0f));
  EXPECT_EQ(0.0f, cubicFilter(2.0f));
}

// Sums beyond the sample range are clamped, fractions truncated, at every kernel level.
TEST(SIMDBlitter, KernelsClampAndTruncate) {
  struct Case {
    float weight;
    uint16_t sample;
    uint16_t expected16;
    uint8_t expected8;
  };
  const Case cases[] = {{1.5f, 60000, 65535, 255}, {-1.0f, 200, 0, 0}, {0.0145f, 200, 2, 2}, {1.0f, 255, 255, 255}};
  for (BlitKernelLevel level : kLevels) {
    if (!BlitKernelLevelSupported(level)) continue;
    SCOPED_TRACE(LevelName(level));
    for (const Case& c : cases) {
      // 37 samples: whole vector blocks and a tail.
      const uint8_t sample8 = static_cast<uint8_t>(std::min<int>(c.sample, 255));
      std::vector<float> line16(48, c.sample), line8(48, sample8);
      // Outputs start at 7, which is none of the expected results, so any sample left unwritten
      // shows up as a failure.
      std::vector<uint16_t> out16(37, 7);
      std::vector<uint8_t> out8(37, 7);
      const float* rows16[] = {line16.data()};
      const float* rows8[] = {line8.data()};
      BlitKernels16(level).lineTaps(rows16, &c.weight, 1, 37, out16.data());
      BlitKernels8(level).lineTaps(rows8, &c.weight, 1, 37, out8.data());
      for (uint16_t v : out16) EXPECT_EQ(c.expected16, v) << c.weight;
      for (uint8_t v : out8) EXPECT_EQ(c.expected8, v) << c.weight;

      // Column pass: two columns of 64 samples (the kernels take whole blocks), values stored as
      // whole floats in groups of four, the second column's groups after the first's.
      std::vector<uint16_t> in16(64, c.sample);
      std::vector<uint8_t> in8(64, sample8);
      const uint16_t* lines16[] = {in16.data(), in16.data()};
      const uint8_t* lines8[] = {in8.data(), in8.data()};
      const float weights[] = {c.weight, c.weight};
      const int64_t tapCounts[] = {1, 1};
      // All 128 floats start at 7.0, which no case expects, so every one must be overwritten by
      // the two 64-sample columns.
      std::vector<float> row16(128, 7.0f), row8(128, 7.0f);
      BlitKernels16(level).columnTaps(lines16, weights, tapCounts, 1, 2, 64, row16.data(), 4, 8);
      BlitKernels8(level).columnTaps(lines8, weights, tapCounts, 1, 2, 64, row8.data(), 4, 8);
      for (float v : row16) EXPECT_EQ(c.expected16, v) << c.weight;
      for (float v : row8) EXPECT_EQ(c.expected8, v) << c.weight;
    }
  }
}

// Turning 4-byte pixels on their side, with blocks of 4 and 8 and the edges beyond them.
TEST(SIMDBlitter, KernelsTurnFourBytePixels) {
  // Both strides carry padding: 52 source bytes per row for 44 bytes of pixels, and 64 destination
  // bytes per row for 52 bytes of pixels.
  constexpr int kRows = 13, kColumns = 11, kSrcStride = kColumns * 4 + 8, kDstStride = kRows * 4 + 12;
  std::vector<uint8_t> src = RandomPixels<uint8_t>(kRows * kSrcStride, 23);
  for (BlitKernelLevel level : kLevels) {
    if (!BlitKernelLevelSupported(level)) continue;
    SCOPED_TRACE(LevelName(level));
    std::vector<uint8_t> dst(kColumns * kDstStride, 0xEE);
    // Source row r, pixel c must land at destination row c, pixel r. The destination has kColumns
    // rows.
    BlitKernels8(level).turn32(src.data(), kSrcStride, kRows, kColumns, dst.data(), kDstStride);
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c)
        ASSERT_EQ(0, memcmp(&src[r * kSrcStride + c * 4], &dst[c * kDstStride + r * 4], 4)) << r << "," << c;
    // This is the first padding byte after destination row 0; it must still hold the fill value
    // 0xEE.
    EXPECT_EQ(0xEE, dst[kRows * 4]);  // nothing written beyond the rows
  }
}

// A step from 0 to 65535 between source pixels 7 and 8, grown four times. Lanczos lobes dip below
// 0 before the step and rise above the maximum after it.
TEST(SIMDBlitter, LargeLanczosOvershootClampsBothWays) {
  std::vector<uint16_t> src(16, 0);
  std::fill(src.begin() + 8, src.end(), 65535);
  // Output 28 centres on source 6.625, before the step; output 35 centres on 8.375, after it.
  const std::vector<uint16_t> dst = Resize(src, 16, 1, 1, 64, 1, 3);
  // The undershoot before the step stores 0 and the overshoot after it 65535, with no wrap.
  EXPECT_EQ(0, dst[28]);
  EXPECT_GE(dst[35], 65534);
  const std::vector<uint16_t> expected = RefResize(src, 16, 1, 1, 64, 1, 3);
  EXPECT_EQ(expected, dst);
}

// ---- Setup and blit arguments ----------------------------------------------------------

TEST(SIMDBlitter, SetupRefusesWhatTheInstanceDoesNotServe) {
  struct Case {
    const char* what;
    _VelmRect src, dst;
    unsigned channels, bits;
    int mode;
  };
  const _VelmRect s{0, 0, 10, 10}, d{0, 0, 20, 20};
  // Every case expects status 1005 from a fresh <uint8_t, 3> instance: mode 0 or 4, a depth or
  // channel count that instance does not serve, a nonzero origin, or an empty or negative size.
  const Case cases[] = {
      {"nearest", s, d, 3, 8, 0},
      {"mode 4", s, d, 3, 8, 4},
      {"16 bits", s, d, 3, 16, 1},
      {"2 channels", s, d, 2, 8, 1},
      {"source origin", {1, 0, 10, 10}, d, 3, 8, 1},
      {"destination origin", s, {0, 2, 20, 20}, 3, 8, 1},
      {"empty source", {0, 0, 0, 10}, d, 3, 8, 1},
      {"negative destination", s, {0, 0, 20, -1}, 3, 8, 1},
  };
  for (const Case& c : cases) {
    // A new instance per case keeps one refused setup from affecting the next.
    const auto blitter = CoreRef<CBlitter>::Adopt(new SIMDBlitter<uint8_t, 3, kSIMDSSE41>());
    EXPECT_EQ(1005, blitter->setup(c.src, c.dst, c.channels, c.bits, static_cast<VelmAccelerateBlitMode>(c.mode)))
        << c.what;
  }
}

TEST(SIMDBlitter, BlitRefusesRectanglesOutsideItsBuffers) {
  CBlitter* blitter = nullptr;
  // 40 × 30 grown to 80 × 60, with 2 channels of 16 bits: 160 source and 320 destination row
  // bytes.
  ASSERT_EQ(0, VelmBlitterCreate(VelmRect{0, 0, 40, 30}, VelmRect{0, 0, 80, 60}, 2, 16, kVelmAccelerateBlitCubic,
                                 &blitter));
  std::vector<uint16_t> src(40 * 30 * 2, 1000), dst(80 * 60 * 2, 0);
  unsigned char* s = reinterpret_cast<unsigned char*>(src.data());
  unsigned char* d = reinterpret_cast<unsigned char*>(dst.data());
  const _VelmRect whole{0, 0, 40, 30};
  struct Case {
    const char* what;
    unsigned char* src;
    unsigned srcRowBytes;
    _VelmRect filterRoi;
    unsigned dstRowBytes;
    _VelmRect dstRect;
  };
  // Cases: 70 + 11 overruns the width of 80; y is -1; a 20-wide filter region is narrower than the
  // whole width the full destination needs; 159 row bytes is not a whole number of 16-bit samples;
  // there is no source.
  const Case cases[] = {
      {"destination beyond the right edge", s, 160, whole, 320, {70, 0, 11, 10}},
      {"negative destination origin", s, 160, whole, 320, {0, -1, 10, 10}},
      {"source region too small", s, 160, {0, 0, 20, 30}, 320, {0, 0, 80, 60}},
      {"odd row bytes for 16-bit samples", s, 159, whole, 320, {0, 0, 80, 60}},
      {"no source", nullptr, 160, whole, 320, {0, 0, 80, 60}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(1005, VelmBlitterBlit(blitter, c.src, c.srcRowBytes, whole, c.filterRoi, d, c.dstRowBytes, c.dstRect))
        << c.what;
  // An empty rectangle is nothing to do.
  EXPECT_EQ(0, VelmBlitterBlit(blitter, s, 160, whole, whole, d, 320, VelmRect{5, 5, 0, 3}));
  EXPECT_EQ(0, VelmBlitterBlit(blitter, s, 160, whole, whole, d, 320, VelmRect{0, 0, 80, 60}));
  // Index 2·(80·30 + 40) is channel 0 of pixel (40, 30). A flat input of 1000 stays about 1000
  // because the weights are normalised.
  EXPECT_NEAR(1000, dst[2 * (80 * 30 + 40)], 1);
  VelmBlitterRelease(blitter);
}

TEST(SIMDBlitter, SourceRegionsOfARectangle) {
  CBlitter* blitter = nullptr;
  ASSERT_EQ(0, VelmBlitterCreate(VelmRect{0, 0, 100, 100}, VelmRect{0, 0, 50, 200}, 1, 8, kVelmAccelerateBlitLinear,
                                 &blitter));
  _VelmRect roi{}, filterRoi{};
  // x shrinks by 2, so linear support is 2; y grows by 2, so support is 1. Ranges are inclusive,
  // so each width is last minus first plus 1.
  ASSERT_EQ(0, VelmBlitterGetSourceROI(blitter, VelmRect{10, 20, 10, 40}, &roi, &filterRoi));
  // x: centres (10.5) * 2 - 0.5 = 20.5 to (20.5) * 2 - 0.5 = 40.5, support 2.
  // y: centres 20.5 / 2 - 0.5 = 9.75 to 60.5 / 2 - 0.5 = 29.75, support 1.
  EXPECT_EQ(20, roi.x);
  EXPECT_EQ(22, roi.width);  // 20 to 41
  EXPECT_EQ(9, roi.y);
  EXPECT_EQ(22, roi.height);  // 9 to 30
  EXPECT_EQ(18, filterRoi.x);
  EXPECT_EQ(26, filterRoi.width);  // 18 to 43
  EXPECT_EQ(8, filterRoi.y);
  EXPECT_EQ(24, filterRoi.height);  // 8 to 31
  // Clipped to the source at its edges.
  ASSERT_EQ(0, VelmBlitterGetSourceROI(blitter, VelmRect{0, 0, 50, 200}, &roi, &filterRoi));
  EXPECT_TRUE(VelmRectEqual(roi, VelmRect{0, 0, 100, 100}));
  EXPECT_TRUE(VelmRectEqual(filterRoi, VelmRect{0, 0, 100, 100}));
  VelmBlitterRelease(blitter);
}

// Tables that cannot be allocated give 1002, not a crash. Runs in a child process whose
// allocator returns null instead of aborting.
TEST(SIMDBlitterDeathTest, UnallocatableTablesFailWithStatus) {
  // The style is saved to restore it afterwards. The threadsafe style runs the statement in a
  // freshly started child that reads the environment at startup.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* previous = getenv("ASAN_OPTIONS");
  const std::string saved = previous ? previous : "";
  // Appends to any existing options rather than replacing them, with a colon separator only when
  // something is already set.
  setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "allocator_may_return_null=1").c_str(), 1);
  EXPECT_EXIT(
      {
        CBlitter* blitter = nullptr;
        // Reducing 2^31 - 1 columns to one needs a Lanczos table of about 800 GB.
        const VelmErrorStatus err = VelmBlitterCreate(VelmRect{0, 0, INT32_MAX, 1}, VelmRect{0, 0, 1, 1}, 1, 8,
                                                      kVelmAccelerateBlitLanczos3, &blitter);
        exit(err == 1002 && blitter == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  // Restores the saved style and environment so later tests run as before, unsetting the variable
  // if it was absent.
  GTEST_FLAG_SET(death_test_style, style);
  if (previous)
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
}

}  // namespace
}  // namespace simd_blitter_tests
