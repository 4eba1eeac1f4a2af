#include "Image/SampleConvertKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "VelmAccelerate/BlitKernels.h"

namespace {

// Samples of S with both ends of its range, neighbours of them, and for float NaN, the
// infinities, signed zeros and values beyond the int32 range.
template <typename S>
std::vector<S> Samples(size_t n) {
  const double specials[] = {0,          1,          -1,          0.5,     -0.5,     127,      128,    255,
                             256,        -129,       32767,       -32768,  65535,    16777217, -3e9,   2147483647,
                             -2147483648.0, 1e30,    -0.0,        65535.5, 1.0 / 3, 4e9};
  std::vector<S> samples;
  uint32_t state = 99;
  for (size_t i = 0; samples.size() < n; ++i) {
    state = state * 1664525u + 1013904223u;
    double v = i < std::size(specials) ? specials[i] : static_cast<double>(static_cast<int32_t>(state)) / 3.0;
    if constexpr (std::is_floating_point_v<S>) {
      samples.push_back(static_cast<S>(v));
    } else {
      const double lo = static_cast<double>(std::numeric_limits<S>::min());
      const double hi = static_cast<double>(std::numeric_limits<S>::max());
      samples.push_back(static_cast<S>(std::trunc(std::fmin(std::fmax(v, lo), hi))));
    }
  }
  if constexpr (std::is_floating_point_v<S>) {
    samples[3] = std::numeric_limits<S>::quiet_NaN();
    samples[5] = std::numeric_limits<S>::infinity();
    samples[7] = -std::numeric_limits<S>::infinity();
  }
  return samples;
}

// The vector versions of the row loop, as one signature.
enum class Kernel { kSSE2, kSSE2Streaming, kAVX2 };
const char* const kKernelNames[] = {"SSE2", "SSE2 streaming", "AVX2"};

template <typename S>
void RunKernel(Kernel kernel, const S* in, float* out, int64_t n, float low, float high) {
  if (kernel == Kernel::kAVX2)
    SampleConvertRunToFloatAVX2(in, out, n, low, high);
  else
    SampleConvertRunToFloatSSE2(in, out, n, low, high, kernel == Kernel::kSSE2Streaming);
}

// Every length up to five vectors of eight and every misalignment of the eight-sample
// vectors, for each range.
template <typename S>
void ExpectSameAsReference(Kernel kernel) {
  const std::vector<S> in = Samples<S>(64);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float ranges[][2] = {{0, 255}, {-2, 2147483648.0f}, {-1e30f, 1e30f}, {nan, nan}, {0, -0.0f}, {-INFINITY, INFINITY}};
  for (const auto& range : ranges)
    for (int64_t offset = 0; offset < 8; ++offset)
      for (int64_t n = 0; n <= 40; ++n) {
        std::vector<float> want(48, 7.0f), got(48, 7.0f);
        SampleConvertRun(in.data() + offset, want.data() + offset, n, range[0], range[1]);
        RunKernel(kernel, in.data() + offset, got.data() + offset, n, range[0], range[1]);
        ASSERT_EQ(memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0)
            << kKernelNames[static_cast<int>(kernel)] << ": n " << n << " offset " << offset << " range " << range[0]
            << ".." << range[1];
      }
}

void ExpectEveryTypeSameAsReference(Kernel kernel) {
  ExpectSameAsReference<unsigned char>(kernel);
  ExpectSameAsReference<unsigned short>(kernel);
  ExpectSameAsReference<short>(kernel);
  ExpectSameAsReference<int>(kernel);
  ExpectSameAsReference<float>(kernel);
}

TEST(SampleConvertKernels, SSE2GivesTheReferenceBitForBit) {
  ExpectEveryTypeSameAsReference(Kernel::kSSE2);
  ExpectEveryTypeSameAsReference(Kernel::kSSE2Streaming);
}

TEST(SampleConvertKernels, AVX2GivesTheReferenceBitForBit) {
  if (!BlitKernelLevelSupported(BlitKernelLevel::kAVX2)) GTEST_SKIP() << "no AVX2 on this processor";
  ExpectEveryTypeSameAsReference(Kernel::kAVX2);
}

}  // namespace
