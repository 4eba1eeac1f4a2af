// The kernels for AVX2: eight samples a vector.
#include "BlitKernelsLevels.h"

namespace blit {
namespace {

VELM_TARGET_AVX2 inline __m256 Widen8(const uint8_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

VELM_TARGET_AVX2 inline __m256 Widen8(const uint16_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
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

}  // namespace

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

const BlitKernelSet kBlitKernelsAVX2 = {
    {ColumnTapsAVX2<uint8_t>, LineTapsAVX2<uint8_t>, Turn32AVX2},
    {ColumnTapsAVX2<uint16_t>, LineTapsAVX2<uint16_t>, Turn32AVX2},
};

}  // namespace blit
