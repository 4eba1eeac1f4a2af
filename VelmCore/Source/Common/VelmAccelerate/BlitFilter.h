#pragma once
// The row filter of the built-in resampler: gathers the samples that each tap of each
// output pixel reads into one block per tap, then lets the multiply-add kernel weigh and
// sum them. Its gather buffer grows on demand and is kept between calls.
#include <stdint.h>
#include <string.h>

#include "BlitBuffer.h"
#include "BlitKernels.h"

// Instruction-set level of the resampler's vector code: SSE4.1 and above, chosen at run time.
enum SIMD : int { kSIMDSSE41 = 1 };

template <class T, int N, SIMD Level>
class BlitFilter {
 public:
  // Samples per vector block: 16 bytes of T.
  static constexpr int64_t kBlock = 16 / sizeof(T);

  // count * N rounded up to whole blocks.
  static int64_t paddedLength(int64_t count) { return (count * N + kBlock - 1) / kBlock * kBlock; }

  // Filters one line of count output pixels into out (room for paddedLength(count) samples).
  // Tap t of pixel i reads the N samples at src[indices[i * taps + t] - base] with the weights
  // at weights + t * weightStride + i * N; only the taps listed in liveTaps are summed (the
  // others have weight 0 for every pixel). False when the gather buffer cannot grow.
  bool filter(const BlitKernels<T>& kernels, const T* src, int64_t base, int64_t count, const float* weights,
              int64_t weightStride, const int64_t* indices, int64_t taps, const int64_t* liveTaps,
              int64_t liveCount, T* out) {
    const int64_t length = paddedLength(count);
    int64_t samples = 0;
    if (__builtin_mul_overflow(length, liveCount, &samples)) return false;
    if (!fGather.reserve(static_cast<size_t>(samples)) || !fWeightRows.reserve(static_cast<size_t>(liveCount)))
      return false;
    T* gather = fGather.data();
    const float** weightRows = fWeightRows.data();
    for (int64_t lt = 0; lt < liveCount; ++lt) {
      const int64_t t = liveTaps[lt];
      T* block = gather + lt * length;
      const int64_t* index = indices + t;
      for (int64_t i = 0; i < count; ++i, index += taps) memcpy(block + i * N, src + (*index - base), sizeof(T) * N);
      memset(static_cast<void*>(block + count * N), 0, sizeof(T) * static_cast<size_t>(length - count * N));
      weightRows[lt] = weights + t * weightStride;
    }
    kernels.rowTaps(gather, length, liveCount, weightRows, out);
    return true;
  }

 private:
  BlitBuffer<T> fGather;
  BlitBuffer<const float*> fWeightRows;
};
