// The kernels for AVX-512: sixteen samples a vector.
#include "BlitKernelsLevels.h"

namespace blit {
namespace {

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

}  // namespace

const BlitKernelSet kBlitKernelsAVX512 = {
    {ColumnTapsAVX512<uint8_t>, LineTapsAVX512<uint8_t>, Turn32AVX2},
    {ColumnTapsAVX512<uint16_t>, LineTapsAVX512<uint16_t>, Turn32AVX2},
};

}  // namespace blit
