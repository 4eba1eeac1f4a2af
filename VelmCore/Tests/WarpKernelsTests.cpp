// The warp's vector loops against its plain loops, bit for bit, on every processor level
// this machine runs: random regions, transforms that rotate, scale, shear and mirror, rows
// of every length up to two vector blocks, positions that fall outside the region (limited
// to its edge) and sample values at the ends of the range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Image/WarpKernels.h"

namespace {

// An affine map, named for the failure messages. Its a, b, c and d become the WarpParams matrix,
// and tx and ty are folded into offX and offY below.
struct Transform {
  const char* name;
  float a, b, c, d, tx, ty;
};

// Every map runs at each level, with both methods and every row length. "far outside" shifts the
// sample positions far beyond the region.
const Transform kTransforms[] = {
    {"identity", 1, 0, 0, 1, 0, 0},
    {"half pixel", 1, 0, 0, 1, 0.5f, -0.25f},
    {"rotation 17", 0.9563048f, 0.2923717f, -0.2923717f, 0.9563048f, -3.25f, 4.5f},
    {"scale 0.37", 0.37f, 0, 0, 0.37f, 1.1f, 2.3f},
    {"scale 2.7", 2.7f, 0, 0, 2.7f, -9.0f, -4.0f},
    {"shear", 1, 0.45f, 0.1f, 1, -2.0f, 0},
    {"mirror", -1, 0, 0, 1, 40.0f, 0},
    {"far outside", 1, 0, 0, 1, 500.0f, -300.0f},
};

// Parameterised by processor level. Each test skips a level this processor cannot run.
class WarpKernelLevels : public ::testing::TestWithParam<BlitKernelLevel> {};

TEST_P(WarpKernelLevels, VectorLoopsEqualThePlainLoops) {
  const BlitKernelLevel level = GetParam();
  if (!BlitKernelLevelSupported(level)) GTEST_SKIP() << "level not run by this processor";
  // A fixed seed, so a failure repeats with the same data.
  std::mt19937 random(7);
  // A region of 37 x 29 RGBA pixels at (-3, -2); bytes include 0 and 255 runs.
  const int width = 37, height = 29;
  std::vector<uint8_t> region(static_cast<size_t>(width) * height * 4);
  // Every 64-byte block whose index is a multiple of 5 holds alternating pixels of 0 and 255:
  // bytes 0..3 are 0 and bytes 4..7 are 255. Other bytes take the low 8 bits of a random draw.
  for (size_t i = 0; i < region.size(); ++i) region[i] = (i / 64) % 5 == 0 ? ((i / 4) % 2 ? 255 : 0) : random();

  for (VelmBlitMode method : {kVelmBlitModeBilinear, kVelmBlitModeBicubic}) {
    // The 4-plane, 8-bit layout must have a vector loop at every tested level for both methods.
    // The ASSERT_NE below makes sure two distinct functions are compared.
    ASSERT_TRUE(WarpRowKernelIsVector(level, method, WarpSampleType::kUInt8, WarpSampleType::kUInt8, 4, 4));
    const WarpRowFn vector = WarpRowKernel(level, method, WarpSampleType::kUInt8, WarpSampleType::kUInt8, 4, 4);
    const WarpRowFn plain =
        WarpRowKernel(BlitKernelLevel::kScalar, method, WarpSampleType::kUInt8, WarpSampleType::kUInt8, 4, 4);
    ASSERT_NE(vector, plain);
    for (const Transform& t : kTransforms) {
      WarpParams p{};
      p.region = region.data();
      p.stride = width * 4;
      p.originX = p.regionLeft = -3;
      p.originY = p.regionTop = -2;
      p.regionRight = -3 + width;
      p.regionBottom = -2 + height;
      // The box lies inside the region by the bicubic reach.
      p.boxLeft = -2;
      p.boxTop = -1;
      // Right and bottom come in by 2, left and top by 1. The box is (-2, -1) to (32, 25) inside
      // the region (-3, -2) to (34, 27).
      p.boxRight = p.regionRight - 2;
      p.boxBottom = p.regionBottom - 2;
      p.a = t.a, p.b = t.b, p.c = t.c, p.d = t.d;
      // Adds the image of the pixel centre (0.5, 0.5) under a..d to the shift, then subtracts 0.5.
      // For "identity" offX and offY are 0; for "half pixel" they are 0.5 and -0.25.
      p.offX = ((t.a * 0.5f + t.b * 0.5f) + t.tx) - 0.5f;
      p.offY = ((t.c * 0.5f + t.d * 0.5f) + t.ty) - 0.5f;
      p.planes = 4;
      p.outPlanes = 4;
      p.scale = 1.0f;
      // Lengths 1 to 17 cover every tail length up to two vector blocks.
      for (int count = 1; count <= 17; ++count) {
        // Row -5 lies above the region's top of -2, and row 30 lies past its bottom of 27; rows 0
        // and 7 are inside.
        for (int y : {-5, 0, 7, 30}) {
          // Both buffers start as 0xA5 and are 8 bytes longer than the row. A loop that writes
          // past its count changes its copy's slack, and the comparison catches it.
          std::vector<uint8_t> want(static_cast<size_t>(count) * 4 + 8, 0xA5), got = want;
          plain(p, y, -4, count, want.data());
          vector(p, y, -4, count, got.data());
          ASSERT_EQ(want, got) << t.name << " method " << method << " count " << count << " row " << y;
        }
      }
      // A long row, as the warp writes them.
      std::vector<uint8_t> want(300 * 4), got(300 * 4);
      plain(p, 11, -100, 300, want.data());
      vector(p, 11, -100, 300, got.data());
      ASSERT_EQ(want, got) << t.name << " method " << method;
    }
  }
}

// The vector loops that read the image through its edge mode against the plain ones, for
// fill pixels and replication with and without the alpha, on rows that run far outside.
TEST_P(WarpKernelLevels, VectorEdgeLoopsEqualThePlainLoops) {
  const BlitKernelLevel level = GetParam();
  if (!BlitKernelLevelSupported(level)) GTEST_SKIP() << "level not run by this processor";
  for (VelmBlitMode method : {kVelmBlitModeBilinear, kVelmBlitModeBicubic}) {
    const WarpEdgeRowFn vector = WarpEdgeRowVectorKernel(level, method, WarpSampleType::kUInt8,
                                                         WarpSampleType::kUInt8, 4, 4);
    // SSE41 has no vector edge loop. It must return null, and nothing is compared at that level.
    if (level == BlitKernelLevel::kSSE41) {
      EXPECT_EQ(vector, nullptr);
      continue;
    }
    ASSERT_NE(vector, nullptr);
    // The plain edge loop takes neither a level nor plane counts.
    const WarpEdgeRowFn plain = WarpEdgeRowKernel(method, WarpSampleType::kUInt8, WarpSampleType::kUInt8);
    std::mt19937 random(11);
    // _VelmRect is x, y, width, height, as the zRect conversion tests show. This is a 23 x 17
    // image at (5, -3).
    const _VelmRect bounds{5, -3, 23, 17};
    std::vector<uint8_t> image(static_cast<size_t>(bounds.width) * bounds.height * 4);
    for (uint8_t& b : image) b = static_cast<uint8_t>(random());
    const uint8_t fill[4] = {9, 250, 0, 77};
    // The four edges differ only in their last three members, and only the first one has a fill
    // colour.
    const WarpEdge edges[] = {
        {image.data(), bounds.width * 4, bounds, 3, fill, false},
        {image.data(), bounds.width * 4, bounds, 3, nullptr, false},
        {image.data(), bounds.width * 4, bounds, 3, nullptr, true},
        {image.data(), bounds.width * 4, bounds, 4, nullptr, false},
    };
    for (const Transform& t : kTransforms) {
      WarpParams p{};
      // The region and box span 150 pixels each way, far beyond the small image, so many samples
      // fall outside it.
      p.regionLeft = -60, p.regionTop = -60, p.regionRight = 90, p.regionBottom = 90;
      p.boxLeft = -59, p.boxTop = -59, p.boxRight = 89, p.boxBottom = 89;
      p.a = t.a, p.b = t.b, p.c = t.c, p.d = t.d;
      p.offX = ((t.a * 0.5f + t.b * 0.5f) + t.tx) - 0.5f;
      p.offY = ((t.c * 0.5f + t.d * 0.5f) + t.ty) - 0.5f;
      p.planes = 4, p.outPlanes = 4, p.scale = 1.0f;
      for (size_t e = 0; e < std::size(edges); ++e) {
        // Row -20 is above the image's rows -3 to 13, rows -3 and 13 are its first and last, and
        // row 40 is below it.
        for (int y : {-20, -3, 4, 13, 40}) {
          for (int count : {1, 7, 8, 9, 61}) {
            // No slack here: each buffer is exactly count pixels.
            std::vector<uint8_t> want(static_cast<size_t>(count) * 4, 0xA5), got = want;
            plain(p, edges[e], y, -30, count, want.data());
            vector(p, edges[e], y, -30, count, got.data());
            ASSERT_EQ(want, got) << t.name << " method " << method << " edge " << e << " row " << y << " count "
                                 << count;
          }
        }
      }
    }
  }
}

std::string LevelName(const ::testing::TestParamInfo<BlitKernelLevel>& info) {
  // The array is indexed by the level's integer value, so its order must follow the enum's.
  static const char* const kNames[] = {"Scalar", "SSE41", "AVX2", "AVX512"};
  return kNames[static_cast<int>(info.param)];
}

// kScalar is not a parameter, because it is the reference each vector level is compared with.
INSTANTIATE_TEST_SUITE_P(Levels, WarpKernelLevels,
                         ::testing::Values(BlitKernelLevel::kSSE41, BlitKernelLevel::kAVX2, BlitKernelLevel::kAVX512),
                         LevelName);

// At kScalar and at kAVX2, the 3-plane layout, 4-to-5 planes, nearest sampling and 16-bit sources
// have no vector loop, and Lanczos3 has no row kernel at all.
TEST(WarpKernels, OtherLayoutsUseThePlainLoops) {
  for (BlitKernelLevel level : {BlitKernelLevel::kScalar, BlitKernelLevel::kAVX2}) {
    EXPECT_FALSE(WarpRowKernelIsVector(level, kVelmBlitModeBilinear, WarpSampleType::kUInt8, WarpSampleType::kUInt8, 3, 3));
    EXPECT_FALSE(WarpRowKernelIsVector(level, kVelmBlitModeBilinear, WarpSampleType::kUInt8, WarpSampleType::kUInt8, 4, 5));
    EXPECT_FALSE(WarpRowKernelIsVector(level, kVelmBlitModeNearest, WarpSampleType::kUInt8, WarpSampleType::kUInt8, 4, 4));
    EXPECT_FALSE(WarpRowKernelIsVector(level, kVelmBlitModeBicubic, WarpSampleType::kUInt16, WarpSampleType::kUInt8, 4, 4));
    EXPECT_EQ(WarpRowKernel(level, kVelmBlitModeLanczos3, WarpSampleType::kUInt8, WarpSampleType::kUInt8, 4, 4), nullptr);
  }
  // The same bicubic layout that is vector at the higher levels is plain at kScalar.
  EXPECT_FALSE(WarpRowKernelIsVector(BlitKernelLevel::kScalar, kVelmBlitModeBicubic, WarpSampleType::kUInt8,
                                     WarpSampleType::kUInt8, 4, 4));
  // The scales between sample ranges: 8-bit to float divides by 255, 16-bit to 8-bit divides by
  // 257 (65535 / 255), and float to 16-bit multiplies by 65535.
  EXPECT_EQ(WarpScale(WarpSampleType::kUInt8, WarpSampleType::kFloat), 1.0f / 255.0f);
  EXPECT_EQ(WarpScale(WarpSampleType::kUInt16, WarpSampleType::kUInt8), 1.0f / 257.0f);
  EXPECT_EQ(WarpScale(WarpSampleType::kFloat, WarpSampleType::kUInt16), 65535.0f);
}

}  // namespace
