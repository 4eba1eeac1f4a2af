#include "Image/SampleConvertKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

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

template <typename S>
void ExpectSameAsReference() {
  const std::vector<S> in = Samples<S>(64);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float ranges[][2] = {{0, 255}, {-2, 2147483648.0f}, {-1e30f, 1e30f}, {nan, nan}, {0, -0.0f}, {-INFINITY, INFINITY}};
  for (const auto& range : ranges)
    for (bool streaming : {false, true})
      for (int64_t offset = 0; offset < 4; ++offset)
        for (int64_t n = 0; n <= 40; ++n) {
          std::vector<float> want(48, 7.0f), got(48, 7.0f);
          SampleConvertRun(in.data() + offset, want.data() + offset, n, range[0], range[1]);
          SampleConvertRunToFloatSSE2(in.data() + offset, got.data() + offset, n, range[0], range[1], streaming);
          ASSERT_EQ(memcmp(want.data(), got.data(), want.size() * sizeof(float)), 0)
              << "n " << n << " offset " << offset << " streaming " << streaming << " range " << range[0] << ".."
              << range[1];
        }
}

TEST(SampleConvertKernels, SSE2GivesTheReferenceBitForBit) {
  ExpectSameAsReference<unsigned char>();
  ExpectSameAsReference<unsigned short>();
  ExpectSameAsReference<short>();
  ExpectSameAsReference<int>();
  ExpectSameAsReference<float>();
}

}  // namespace
