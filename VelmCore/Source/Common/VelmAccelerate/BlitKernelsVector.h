// Private: the column and line passes written once over a vector of V::kWidth floats. Each
// vector level's file defines VELM_KERNEL_TARGET (its target attribute) and its vector
// type V, then includes this and gets its own copy of the passes, compiled for its
// instruction set. V gives:
//   Type, kWidth                      the vector and its number of floats
//   Zero(), Set(v), Load(p), Widen(p) a vector of zeros, of v, of floats at p, of samples at p
//   MulAdd(acc, v, w)                 acc + v * w, each rounded to single precision
//   StoreGroups(out, stride, acc, m)  kWidth / 4 groups of four values clamped to [0, m] and
//                                     truncated, to out, out + stride, ...
//   Store(out, acc), Store4(out, acc) kWidth samples from one accumulator, 4 * kWidth from four
//   Half (optional)                   a narrower vector that takes the line pass's tail first
#ifndef VELM_KERNEL_TARGET
#error "define VELM_KERNEL_TARGET before including BlitKernelsVector.h"
#endif

#include "BlitKernelsLevels.h"

namespace blit {
namespace {

template <class V, class T>
VELM_KERNEL_TARGET void ColumnTapsVector(const T* const* lines, const float* weights, const int64_t* tapCounts,
                                         int64_t tapStride, int64_t columns, int64_t count, float* out,
                                         int64_t columnStep, int64_t groupStride) {
  using Vec = typename V::Type;
  constexpr int64_t kWidth = V::kWidth;
  const Vec maximum = V::Set(kSampleMax<T>);
  for (int64_t k0 = 0; k0 < count; k0 += kColumnBand) {
    const int64_t k1 = k0 + kColumnBand < count ? k0 + kColumnBand : count;
    for (int64_t i = 0; i < columns; ++i) {
      const T* const* l = lines + i * tapStride;
      const float* wt = weights + i * tapStride;
      const int64_t taps = tapCounts[i];
      float* o = out + i * columnStep;
      int64_t k = k0;
      for (; k + 4 * kWidth <= k1; k += 4 * kWidth) {
        Vec acc[4] = {V::Zero(), V::Zero(), V::Zero(), V::Zero()};
        for (int64_t t = 0; t < taps; ++t) {
          const T* s = l[t] + k;
          const Vec w = V::Set(wt[t]);
          for (int j = 0; j < 4; ++j) acc[j] = V::MulAdd(acc[j], V::Widen(s + kWidth * j), w);
        }
        for (int j = 0; j < 4; ++j)
          V::StoreGroups(o + (k / 4 + j * (kWidth / 4)) * groupStride, groupStride, acc[j], maximum);
      }
      for (; k < k1; k += kWidth) {
        Vec acc = V::Zero();
        for (int64_t t = 0; t < taps; ++t) acc = V::MulAdd(acc, V::Widen(l[t] + k), V::Set(wt[t]));
        V::StoreGroups(o + (k / 4) * groupStride, groupStride, acc, maximum);
      }
    }
  }
}

// The line pass one vector at a time from sample k on; answers where it stopped.
template <class V, class T>
VELM_KERNEL_TARGET int64_t LineTapsSingle(const float* const* rows, const float* weights, int64_t taps, int64_t k,
                                          int64_t count, T* out) {
  for (; k + V::kWidth <= count; k += V::kWidth) {
    typename V::Type acc = V::Zero();
    for (int64_t t = 0; t < taps; ++t) acc = V::MulAdd(acc, V::Load(rows[t] + k), V::Set(weights[t]));
    V::Store(out + k, acc);
  }
  return k;
}

template <class V, class T>
VELM_KERNEL_TARGET void LineTapsVector(const float* const* rows, const float* weights, int64_t taps, int64_t count,
                                       T* out) {
  using Vec = typename V::Type;
  constexpr int64_t kWidth = V::kWidth;
  int64_t k = 0;
  for (; k + 4 * kWidth <= count; k += 4 * kWidth) {
    Vec acc[4] = {V::Zero(), V::Zero(), V::Zero(), V::Zero()};
    for (int64_t t = 0; t < taps; ++t) {
      const float* s = rows[t] + k;
      const Vec w = V::Set(weights[t]);
      for (int j = 0; j < 4; ++j) acc[j] = V::MulAdd(acc[j], V::Load(s + kWidth * j), w);
    }
    V::Store4(out + k, acc);
  }
  k = LineTapsSingle<V>(rows, weights, taps, k, count, out);
  if constexpr (requires { typename V::Half; }) k = LineTapsSingle<typename V::Half>(rows, weights, taps, k, count, out);
  LineTapsScalarRange(rows, weights, taps, k, count, out);
}

}  // namespace
}  // namespace blit
