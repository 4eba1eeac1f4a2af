// The kernels for SSE4.1: four samples a vector.
#include "BlitKernelsLevels.h"

namespace blit {
namespace {

VELM_TARGET_SSE41 inline __m128 Clamp4(__m128 acc, __m128 maximum) {
  return _mm_min_ps(_mm_max_ps(acc, _mm_setzero_ps()), maximum);
}

VELM_TARGET_SSE41 inline __m128 Truncate4(__m128 acc, __m128 maximum) {
  return _mm_round_ps(Clamp4(acc, maximum), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

VELM_TARGET_SSE41 inline __m128i Integers4(__m128 acc, __m128 maximum) {
  return _mm_cvttps_epi32(Clamp4(acc, maximum));
}

// Four samples at p as floats.
VELM_TARGET_SSE41 inline __m128 Widen4(const uint8_t* p) {
  int32_t bits;
  __builtin_memcpy(&bits, p, sizeof(bits));
  return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bits)));
}

VELM_TARGET_SSE41 inline __m128 Widen4(const uint16_t* p) {
  return _mm_cvtepi32_ps(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

// 16 samples from four accumulators.
VELM_TARGET_SSE41 inline void Store16(uint8_t* out, const __m128* acc) {
  const __m128 maximum = _mm_set1_ps(255.0f);
  const __m128i lo = _mm_packus_epi32(Integers4(acc[0], maximum), Integers4(acc[1], maximum));
  const __m128i hi = _mm_packus_epi32(Integers4(acc[2], maximum), Integers4(acc[3], maximum));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
}

VELM_TARGET_SSE41 inline void Store16(uint16_t* out, const __m128* acc) {
  const __m128 maximum = _mm_set1_ps(65535.0f);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi32(Integers4(acc[0], maximum), Integers4(acc[1], maximum)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                   _mm_packus_epi32(Integers4(acc[2], maximum), Integers4(acc[3], maximum)));
}

template <class T>
VELM_TARGET_SSE41 void ColumnTapsSSE41(const T* const* lines, const float* weights, const int64_t* tapCounts,
                                       int64_t tapStride, int64_t columns, int64_t count, float* out,
                                       int64_t columnStep, int64_t groupStride) {
  const __m128 maximum = _mm_set1_ps(kSampleMax<T>);
  for (int64_t k0 = 0; k0 < count; k0 += kColumnBand) {
    const int64_t k1 = k0 + kColumnBand < count ? k0 + kColumnBand : count;
    for (int64_t i = 0; i < columns; ++i) {
      const T* const* l = lines + i * tapStride;
      const float* wt = weights + i * tapStride;
      const int64_t taps = tapCounts[i];
      for (int64_t k = k0; k < k1; k += 16) {
        __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        for (int64_t t = 0; t < taps; ++t) {
          const T* s = l[t] + k;
          const __m128 w = _mm_set1_ps(wt[t]);
          for (int j = 0; j < 4; ++j) acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(Widen4(s + 4 * j), w));
        }
        float* o = out + i * columnStep + (k / 4) * groupStride;
        for (int j = 0; j < 4; ++j) _mm_storeu_ps(o + j * groupStride, Truncate4(acc[j], maximum));
      }
    }
  }
}

template <class T>
VELM_TARGET_SSE41 void LineTapsSSE41(const float* const* rows, const float* weights, int64_t taps, int64_t count,
                                     T* out) {
  int64_t k = 0;
  for (; k + 16 <= count; k += 16) {
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int64_t t = 0; t < taps; ++t) {
      const float* s = rows[t] + k;
      const __m128 w = _mm_set1_ps(weights[t]);
      for (int j = 0; j < 4; ++j) acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(_mm_loadu_ps(s + 4 * j), w));
    }
    Store16(out + k, acc);
  }
  LineTapsScalarRange(rows, weights, taps, k, count, out);
}

VELM_TARGET_SSE41 void Turn32SSE41(const uint8_t* src, int64_t srcStride, int64_t rows, int64_t columns,
                                   uint8_t* dst, int64_t dstStride) {
  const int64_t rowBlocks = rows / 4 * 4, columnBlocks = columns / 4 * 4;
  for (int64_t r = 0; r < rowBlocks; r += 4) {
    for (int64_t c = 0; c < columnBlocks; c += 4) {
      __m128i v[4];
      for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (r + k) * srcStride + c * 4));
      const __m128i t0 = _mm_unpacklo_epi32(v[0], v[1]), t1 = _mm_unpackhi_epi32(v[0], v[1]);
      const __m128i t2 = _mm_unpacklo_epi32(v[2], v[3]), t3 = _mm_unpackhi_epi32(v[2], v[3]);
      const __m128i out[4] = {_mm_unpacklo_epi64(t0, t2), _mm_unpackhi_epi64(t0, t2), _mm_unpacklo_epi64(t1, t3),
                              _mm_unpackhi_epi64(t1, t3)};
      for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (c + k) * dstStride + r * 4), out[k]);
    }
    Turn32Range(src, srcStride, r, r + 4, columnBlocks, columns, dst, dstStride);
  }
  Turn32Range(src, srcStride, rowBlocks, rows, 0, columns, dst, dstStride);
}

}  // namespace

const BlitKernelSet kBlitKernelsSSE41 = {
    {ColumnTapsSSE41<uint8_t>, LineTapsSSE41<uint8_t>, Turn32SSE41},
    {ColumnTapsSSE41<uint16_t>, LineTapsSSE41<uint16_t>, Turn32SSE41},
};

}  // namespace blit
