#include "BlitKernels.h"

#include <immintrin.h>
#include <math.h>
#include <string.h>

#include <initializer_list>
#include <limits>

#define VELM_TARGET_SSE41 __attribute__((target("sse4.1")))
#define VELM_TARGET_AVX2 __attribute__((target("avx2")))
#define VELM_TARGET_AVX512 __attribute__((target("avx512f")))

namespace {

template <class T>
constexpr float kSampleMax = static_cast<float>(std::numeric_limits<T>::max());

// Clamp to [0, maximum] and truncate toward zero.
template <class T>
inline float StoreValue(float acc) {
  float v = acc > 0.0f ? acc : 0.0f;
  v = v < kSampleMax<T> ? v : kSampleMax<T>;
  return truncf(v);
}

// ---- Plain version --------------------------------------------------------------------

constexpr int64_t kColumnBand = 64;

template <class T>
void ColumnTapsScalar(const T* const* lines, const float* weights, const int64_t* tapCounts, int64_t tapStride,
                      int64_t columns, int64_t count, float* out, int64_t columnStep, int64_t groupStride) {
  for (int64_t k0 = 0; k0 < count; k0 += kColumnBand) {
    const int64_t k1 = k0 + kColumnBand < count ? k0 + kColumnBand : count;
    for (int64_t i = 0; i < columns; ++i) {
      const T* const* l = lines + i * tapStride;
      const float* w = weights + i * tapStride;
      for (int64_t k = k0; k < k1; ++k) {
        float acc = 0.0f;
        for (int64_t t = 0; t < tapCounts[i]; ++t) acc += static_cast<float>(l[t][k]) * w[t];
        out[i * columnStep + (k / 4) * groupStride + k % 4] = StoreValue<T>(acc);
      }
    }
  }
}

template <class T>
void LineTapsScalarRange(const float* const* rows, const float* weights, int64_t taps, int64_t begin, int64_t end,
                         T* out) {
  for (int64_t k = begin; k < end; ++k) {
    float acc = 0.0f;
    for (int64_t t = 0; t < taps; ++t) acc += rows[t][k] * weights[t];
    out[k] = static_cast<T>(StoreValue<T>(acc));
  }
}

template <class T>
void LineTapsScalar(const float* const* rows, const float* weights, int64_t taps, int64_t count, T* out) {
  LineTapsScalarRange(rows, weights, taps, 0, count, out);
}

// ---- SSE4.1 ---------------------------------------------------------------------------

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

// ---- AVX2 -----------------------------------------------------------------------------

VELM_TARGET_AVX2 inline __m256 Clamp8(__m256 acc, __m256 maximum) {
  return _mm256_min_ps(_mm256_max_ps(acc, _mm256_setzero_ps()), maximum);
}

VELM_TARGET_AVX2 inline __m256 Widen8(const uint8_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

VELM_TARGET_AVX2 inline __m256 Widen8(const uint16_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// 8 samples from one accumulator.
VELM_TARGET_AVX2 inline void Store8(uint8_t* out, __m256 acc) {
  const __m256i v = _mm256_cvttps_epi32(Clamp8(acc, _mm256_set1_ps(255.0f)));
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

VELM_TARGET_AVX2 inline void Store8(uint16_t* out, __m256 acc) {
  const __m256i v = _mm256_cvttps_epi32(Clamp8(acc, _mm256_set1_ps(65535.0f)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

// 32 samples from four accumulators.
VELM_TARGET_AVX2 inline void Store32(uint8_t* out, const __m256* acc) {
  const __m256 maximum = _mm256_set1_ps(255.0f);
  const __m256i p01 = _mm256_packus_epi32(_mm256_cvttps_epi32(Clamp8(acc[0], maximum)),
                                          _mm256_cvttps_epi32(Clamp8(acc[1], maximum)));
  const __m256i p23 = _mm256_packus_epi32(_mm256_cvttps_epi32(Clamp8(acc[2], maximum)),
                                          _mm256_cvttps_epi32(Clamp8(acc[3], maximum)));
  const __m256i bytes = _mm256_packus_epi16(p01, p23);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(bytes, order));
}

VELM_TARGET_AVX2 inline void Store32(uint16_t* out, const __m256* acc) {
  for (int j = 0; j < 4; ++j) Store8(out + 8 * j, acc[j]);
}

// Two groups of four values to their places.
VELM_TARGET_AVX2 inline void StoreGroups8(float* out, int64_t groupStride, __m256 acc, __m256 maximum) {
  const __m256 v = _mm256_round_ps(Clamp8(acc, maximum), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  _mm_storeu_ps(out, _mm256_castps256_ps128(v));
  _mm_storeu_ps(out + groupStride, _mm256_extractf128_ps(v, 1));
}

template <class T>
VELM_TARGET_AVX2 void ColumnTapsAVX2(const T* const* lines, const float* weights, const int64_t* tapCounts,
                                     int64_t tapStride, int64_t columns, int64_t count, float* out,
                                     int64_t columnStep, int64_t groupStride) {
  const __m256 maximum = _mm256_set1_ps(kSampleMax<T>);
  for (int64_t k0 = 0; k0 < count; k0 += kColumnBand) {
    const int64_t k1 = k0 + kColumnBand < count ? k0 + kColumnBand : count;
    for (int64_t i = 0; i < columns; ++i) {
      const T* const* l = lines + i * tapStride;
      const float* wt = weights + i * tapStride;
      const int64_t taps = tapCounts[i];
      float* o = out + i * columnStep;
      int64_t k = k0;
      for (; k + 32 <= k1; k += 32) {
        __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
        for (int64_t t = 0; t < taps; ++t) {
          const T* s = l[t] + k;
          const __m256 w = _mm256_set1_ps(wt[t]);
          for (int j = 0; j < 4; ++j) acc[j] = _mm256_add_ps(acc[j], _mm256_mul_ps(Widen8(s + 8 * j), w));
        }
        for (int j = 0; j < 4; ++j) StoreGroups8(o + (k / 4 + 2 * j) * groupStride, groupStride, acc[j], maximum);
      }
      for (; k < k1; k += 8) {
        __m256 acc = _mm256_setzero_ps();
        for (int64_t t = 0; t < taps; ++t)
          acc = _mm256_add_ps(acc, _mm256_mul_ps(Widen8(l[t] + k), _mm256_set1_ps(wt[t])));
        StoreGroups8(o + (k / 4) * groupStride, groupStride, acc, maximum);
      }
    }
  }
}

template <class T>
VELM_TARGET_AVX2 void LineTapsAVX2(const float* const* rows, const float* weights, int64_t taps, int64_t count,
                                   T* out) {
  int64_t k = 0;
  for (; k + 32 <= count; k += 32) {
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    for (int64_t t = 0; t < taps; ++t) {
      const float* s = rows[t] + k;
      const __m256 w = _mm256_set1_ps(weights[t]);
      for (int j = 0; j < 4; ++j) acc[j] = _mm256_add_ps(acc[j], _mm256_mul_ps(_mm256_loadu_ps(s + 8 * j), w));
    }
    Store32(out + k, acc);
  }
  for (; k + 8 <= count; k += 8) {
    __m256 acc = _mm256_setzero_ps();
    for (int64_t t = 0; t < taps; ++t)
      acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_loadu_ps(rows[t] + k), _mm256_set1_ps(weights[t])));
    Store8(out + k, acc);
  }
  LineTapsScalarRange(rows, weights, taps, k, count, out);
}

// ---- AVX-512 --------------------------------------------------------------------------
// The zero-masked forms with every lane selected: the plain intrinsics start from an
// undefined vector, which GCC reports as maybe uninitialised once they are inlined.

constexpr __mmask16 kAll16 = 0xFFFF;
constexpr __mmask8 kAll4 = 0xF;

VELM_TARGET_AVX512 inline __m512 Clamp16(__m512 acc, __m512 maximum) {
  return _mm512_maskz_min_ps(kAll16, _mm512_maskz_max_ps(kAll16, acc, _mm512_setzero_ps()), maximum);
}

VELM_TARGET_AVX512 inline __m512 Widen16(const uint8_t* p) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return _mm512_maskz_cvtepi32_ps(kAll16, _mm512_maskz_cvtepu8_epi32(kAll16, bytes));
}

VELM_TARGET_AVX512 inline __m512 Widen16(const uint16_t* p) {
  const __m256i samples = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm512_maskz_cvtepi32_ps(kAll16, _mm512_maskz_cvtepu16_epi32(kAll16, samples));
}

// 16 samples from one accumulator (the clamped integers fit the narrowing).
VELM_TARGET_AVX512 inline void Store16x(uint8_t* out, __m512 acc) {
  const __m512i v = _mm512_maskz_cvttps_epi32(kAll16, Clamp16(acc, _mm512_set1_ps(255.0f)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_maskz_cvtepi32_epi8(kAll16, v));
}

VELM_TARGET_AVX512 inline void Store16x(uint16_t* out, __m512 acc) {
  const __m512i v = _mm512_maskz_cvttps_epi32(kAll16, Clamp16(acc, _mm512_set1_ps(65535.0f)));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_maskz_cvtepi32_epi16(kAll16, v));
}

// Four groups of four values to their places.
VELM_TARGET_AVX512 inline void StoreGroups16(float* out, int64_t groupStride, __m512 acc, __m512 maximum) {
  const __m512 v = _mm512_maskz_roundscale_ps(kAll16, Clamp16(acc, maximum), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  _mm_storeu_ps(out, _mm512_maskz_extractf32x4_ps(kAll4, v, 0));
  _mm_storeu_ps(out + groupStride, _mm512_maskz_extractf32x4_ps(kAll4, v, 1));
  _mm_storeu_ps(out + 2 * groupStride, _mm512_maskz_extractf32x4_ps(kAll4, v, 2));
  _mm_storeu_ps(out + 3 * groupStride, _mm512_maskz_extractf32x4_ps(kAll4, v, 3));
}

template <class T>
VELM_TARGET_AVX512 void ColumnTapsAVX512(const T* const* lines, const float* weights, const int64_t* tapCounts,
                                         int64_t tapStride, int64_t columns, int64_t count, float* out,
                                         int64_t columnStep, int64_t groupStride) {
  const __m512 maximum = _mm512_set1_ps(kSampleMax<T>);
  for (int64_t k0 = 0; k0 < count; k0 += kColumnBand) {
    const int64_t k1 = k0 + kColumnBand < count ? k0 + kColumnBand : count;
    for (int64_t i = 0; i < columns; ++i) {
      const T* const* l = lines + i * tapStride;
      const float* wt = weights + i * tapStride;
      const int64_t taps = tapCounts[i];
      float* o = out + i * columnStep;
      if (k1 - k0 == kColumnBand) {
        __m512 acc[4] = {_mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps()};
        for (int64_t t = 0; t < taps; ++t) {
          const T* s = l[t] + k0;
          const __m512 w = _mm512_set1_ps(wt[t]);
          for (int j = 0; j < 4; ++j) acc[j] = _mm512_add_ps(acc[j], _mm512_mul_ps(Widen16(s + 16 * j), w));
        }
        for (int j = 0; j < 4; ++j)
          StoreGroups16(o + (k0 / 4 + 4 * j) * groupStride, groupStride, acc[j], maximum);
        continue;
      }
      for (int64_t k = k0; k < k1; k += 16) {
        __m512 acc = _mm512_setzero_ps();
        for (int64_t t = 0; t < taps; ++t)
          acc = _mm512_add_ps(acc, _mm512_mul_ps(Widen16(l[t] + k), _mm512_set1_ps(wt[t])));
        StoreGroups16(o + (k / 4) * groupStride, groupStride, acc, maximum);
      }
    }
  }
}

template <class T>
VELM_TARGET_AVX512 void LineTapsAVX512(const float* const* rows, const float* weights, int64_t taps, int64_t count,
                                       T* out) {
  int64_t k = 0;
  for (; k + 64 <= count; k += 64) {
    __m512 acc[4] = {_mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps(), _mm512_setzero_ps()};
    for (int64_t t = 0; t < taps; ++t) {
      const float* s = rows[t] + k;
      const __m512 w = _mm512_set1_ps(weights[t]);
      for (int j = 0; j < 4; ++j) acc[j] = _mm512_add_ps(acc[j], _mm512_mul_ps(_mm512_loadu_ps(s + 16 * j), w));
    }
    for (int j = 0; j < 4; ++j) Store16x(out + k + 16 * j, acc[j]);
  }
  for (; k + 16 <= count; k += 16) {
    __m512 acc = _mm512_setzero_ps();
    for (int64_t t = 0; t < taps; ++t)
      acc = _mm512_add_ps(acc, _mm512_mul_ps(_mm512_loadu_ps(rows[t] + k), _mm512_set1_ps(weights[t])));
    Store16x(out + k, acc);
  }
  for (; k + 8 <= count; k += 8) {
    __m256 acc = _mm256_setzero_ps();
    for (int64_t t = 0; t < taps; ++t)
      acc = _mm256_add_ps(acc, _mm256_mul_ps(_mm256_loadu_ps(rows[t] + k), _mm256_set1_ps(weights[t])));
    Store8(out + k, acc);
  }
  LineTapsScalarRange(rows, weights, taps, k, count, out);
}

// ---- Turning 4-byte pixels on their side -----------------------------------------------

inline void Turn32Range(const uint8_t* src, int64_t srcStride, int64_t r0, int64_t r1, int64_t c0, int64_t c1,
                        uint8_t* dst, int64_t dstStride) {
  for (int64_t r = r0; r < r1; ++r)
    for (int64_t c = c0; c < c1; ++c) memcpy(dst + c * dstStride + r * 4, src + r * srcStride + c * 4, 4);
}

void Turn32Scalar(const uint8_t* src, int64_t srcStride, int64_t rows, int64_t columns, uint8_t* dst,
                  int64_t dstStride) {
  Turn32Range(src, srcStride, 0, rows, 0, columns, dst, dstStride);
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

VELM_TARGET_AVX2 void Turn32AVX2(const uint8_t* src, int64_t srcStride, int64_t rows, int64_t columns, uint8_t* dst,
                                 int64_t dstStride) {
  const int64_t rowBlocks = rows / 8 * 8, columnBlocks = columns / 8 * 8;
  for (int64_t r = 0; r < rowBlocks; r += 8) {
    for (int64_t c = 0; c < columnBlocks; c += 8) {
      __m256i v[8];
      for (int k = 0; k < 8; ++k)
        v[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + (r + k) * srcStride + c * 4));
      __m256i t[8], u[8];
      for (int k = 0; k < 8; k += 2) {
        t[k] = _mm256_unpacklo_epi32(v[k], v[k + 1]);
        t[k + 1] = _mm256_unpackhi_epi32(v[k], v[k + 1]);
      }
      for (int k = 0; k < 8; k += 4) {
        u[k] = _mm256_unpacklo_epi64(t[k], t[k + 2]);
        u[k + 1] = _mm256_unpackhi_epi64(t[k], t[k + 2]);
        u[k + 2] = _mm256_unpacklo_epi64(t[k + 1], t[k + 3]);
        u[k + 3] = _mm256_unpackhi_epi64(t[k + 1], t[k + 3]);
      }
      // u[j] holds columns j and j + 4 of rows 0-3 (u[j + 4]: of rows 4-7) in its two halves.
      for (int j = 0; j < 4; ++j) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + (c + j) * dstStride + r * 4),
                            _mm256_permute2x128_si256(u[j], u[j + 4], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + (c + j + 4) * dstStride + r * 4),
                            _mm256_permute2x128_si256(u[j], u[j + 4], 0x31));
      }
    }
    Turn32Range(src, srcStride, r, r + 8, columnBlocks, columns, dst, dstStride);
  }
  Turn32Range(src, srcStride, rowBlocks, rows, 0, columns, dst, dstStride);
}

// ---- Tables ---------------------------------------------------------------------------

template <class T>
constexpr BlitKernels<T> kKernels[] = {
    {ColumnTapsScalar<T>, LineTapsScalar<T>, Turn32Scalar},
    {ColumnTapsSSE41<T>, LineTapsSSE41<T>, Turn32SSE41},
    {ColumnTapsAVX2<T>, LineTapsAVX2<T>, Turn32AVX2},
    {ColumnTapsAVX512<T>, LineTapsAVX512<T>, Turn32AVX2},
};

}  // namespace

bool BlitKernelLevelSupported(BlitKernelLevel level) {
  __builtin_cpu_init();
  switch (level) {
    case BlitKernelLevel::kScalar:
      return true;
    case BlitKernelLevel::kSSE41:
      return __builtin_cpu_supports("sse4.1");
    case BlitKernelLevel::kAVX2:
      return __builtin_cpu_supports("avx2");
    case BlitKernelLevel::kAVX512:
      return __builtin_cpu_supports("avx512f");
  }
  return false;
}

BlitKernelLevel BlitKernelBestLevel() {
  static const BlitKernelLevel best = [] {
    for (BlitKernelLevel level : {BlitKernelLevel::kAVX512, BlitKernelLevel::kAVX2, BlitKernelLevel::kSSE41})
      if (BlitKernelLevelSupported(level)) return level;
    return BlitKernelLevel::kScalar;
  }();
  return best;
}

const BlitKernels<uint8_t>& BlitKernels8(BlitKernelLevel level) {
  return kKernels<uint8_t>[static_cast<int>(level)];
}

const BlitKernels<uint16_t>& BlitKernels16(BlitKernelLevel level) {
  return kKernels<uint16_t>[static_cast<int>(level)];
}
