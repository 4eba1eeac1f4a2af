#include "BlitKernels.h"

#include <immintrin.h>
#include <string.h>

#include <limits>

#define VELM_TARGET_SSE41 __attribute__((target("sse4.1")))
#define VELM_TARGET_AVX2 __attribute__((target("avx2")))

namespace {

template <class T>
constexpr float kSampleMax = static_cast<float>(std::numeric_limits<T>::max());

// Clamp to [0, maximum] and truncate toward zero.
template <class T>
inline T StoreSample(float acc) {
  float v = acc > 0.0f ? acc : 0.0f;
  v = v < kSampleMax<T> ? v : kSampleMax<T>;
  return static_cast<T>(static_cast<int32_t>(v));
}

// ---- Plain version --------------------------------------------------------------------

template <class T>
void RowTapsScalar(const T* gathered, int64_t length, int64_t taps, const float* const* weights, T* out) {
  for (int64_t k = 0; k < length; ++k) {
    float acc = 0.0f;
    for (int64_t t = 0; t < taps; ++t) acc += static_cast<float>(gathered[t * length + k]) * weights[t][k];
    out[k] = StoreSample<T>(acc);
  }
}

template <class T>
void LineTapsScalarRange(const T* const* rows, const float* weights, int64_t taps, int64_t begin, int64_t end,
                         T* out) {
  for (int64_t k = begin; k < end; ++k) {
    float acc = 0.0f;
    for (int64_t t = 0; t < taps; ++t) acc += static_cast<float>(rows[t][k]) * weights[t];
    out[k] = StoreSample<T>(acc);
  }
}

template <class T>
void LineTapsScalar(const T* const* rows, const float* weights, int64_t taps, int64_t count, T* out) {
  LineTapsScalarRange(rows, weights, taps, 0, count, out);
}

// ---- SSE4.1 ---------------------------------------------------------------------------

VELM_TARGET_SSE41 inline __m128i Clamp4(__m128 acc, __m128 maximum) {
  return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(acc, _mm_setzero_ps()), maximum));
}

// 16 samples of 8 bits from four accumulators.
VELM_TARGET_SSE41 inline void Store16x8(uint8_t* out, __m128 a0, __m128 a1, __m128 a2, __m128 a3) {
  const __m128 maximum = _mm_set1_ps(255.0f);
  const __m128i lo = _mm_packus_epi32(Clamp4(a0, maximum), Clamp4(a1, maximum));
  const __m128i hi = _mm_packus_epi32(Clamp4(a2, maximum), Clamp4(a3, maximum));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
}

// 8 samples of 16 bits from two accumulators.
VELM_TARGET_SSE41 inline void Store8x16(uint16_t* out, __m128 a0, __m128 a1) {
  const __m128 maximum = _mm_set1_ps(65535.0f);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi32(Clamp4(a0, maximum), Clamp4(a1, maximum)));
}

// Four floats of each group of four samples in 16 bytes of 8-bit samples.
VELM_TARGET_SSE41 inline void Widen16x8(const uint8_t* p, __m128* f) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  f[0] = _mm_cvtepi32_ps(_mm_cvtepu8_epi32(v));
  f[1] = _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_srli_si128(v, 4)));
  f[2] = _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_srli_si128(v, 8)));
  f[3] = _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_srli_si128(v, 12)));
}

VELM_TARGET_SSE41 inline void Widen8x16(const uint16_t* p, __m128* f) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  f[0] = _mm_cvtepi32_ps(_mm_cvtepu16_epi32(v));
  f[1] = _mm_cvtepi32_ps(_mm_cvtepu16_epi32(_mm_srli_si128(v, 8)));
}

VELM_TARGET_SSE41 void RowTapsSSE41_8(const uint8_t* gathered, int64_t length, int64_t taps,
                                      const float* const* weights, uint8_t* out) {
  for (int64_t k = 0; k < length; k += 16) {
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int64_t t = 0; t < taps; ++t) {
      __m128 s[4];
      Widen16x8(gathered + t * length + k, s);
      const float* w = weights[t] + k;
      for (int j = 0; j < 4; ++j) acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(s[j], _mm_loadu_ps(w + 4 * j)));
    }
    Store16x8(out + k, acc[0], acc[1], acc[2], acc[3]);
  }
}

VELM_TARGET_SSE41 void RowTapsSSE41_16(const uint16_t* gathered, int64_t length, int64_t taps,
                                       const float* const* weights, uint16_t* out) {
  for (int64_t k = 0; k < length; k += 8) {
    __m128 acc[2] = {_mm_setzero_ps(), _mm_setzero_ps()};
    for (int64_t t = 0; t < taps; ++t) {
      __m128 s[2];
      Widen8x16(gathered + t * length + k, s);
      const float* w = weights[t] + k;
      acc[0] = _mm_add_ps(acc[0], _mm_mul_ps(s[0], _mm_loadu_ps(w)));
      acc[1] = _mm_add_ps(acc[1], _mm_mul_ps(s[1], _mm_loadu_ps(w + 4)));
    }
    Store8x16(out + k, acc[0], acc[1]);
  }
}

VELM_TARGET_SSE41 void LineTapsSSE41_8(const uint8_t* const* rows, const float* weights, int64_t taps,
                                       int64_t count, uint8_t* out) {
  int64_t k = 0;
  for (; k + 16 <= count; k += 16) {
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int64_t t = 0; t < taps; ++t) {
      __m128 s[4];
      Widen16x8(rows[t] + k, s);
      const __m128 w = _mm_set1_ps(weights[t]);
      for (int j = 0; j < 4; ++j) acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(s[j], w));
    }
    Store16x8(out + k, acc[0], acc[1], acc[2], acc[3]);
  }
  LineTapsScalarRange(rows, weights, taps, k, count, out);
}

VELM_TARGET_SSE41 void LineTapsSSE41_16(const uint16_t* const* rows, const float* weights, int64_t taps,
                                        int64_t count, uint16_t* out) {
  int64_t k = 0;
  for (; k + 16 <= count; k += 16) {
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int64_t t = 0; t < taps; ++t) {
      __m128 s[4];
      Widen8x16(rows[t] + k, s);
      Widen8x16(rows[t] + k + 8, s + 2);
      const __m128 w = _mm_set1_ps(weights[t]);
      for (int j = 0; j < 4; ++j) acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(s[j], w));
    }
    Store8x16(out + k, acc[0], acc[1]);
    Store8x16(out + k + 8, acc[2], acc[3]);
  }
  LineTapsScalarRange(rows, weights, taps, k, count, out);
}

// ---- AVX2 -----------------------------------------------------------------------------

VELM_TARGET_AVX2 inline __m256i Clamp8(__m256 acc, __m256 maximum) {
  return _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(acc, _mm256_setzero_ps()), maximum));
}

VELM_TARGET_AVX2 inline __m256 Widen8(const uint8_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
}

VELM_TARGET_AVX2 inline __m256 Widen8(const uint16_t* p) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
}

// 32 samples of 8 bits from four accumulators.
VELM_TARGET_AVX2 inline void Store32(uint8_t* out, const __m256* acc) {
  const __m256 maximum = _mm256_set1_ps(255.0f);
  const __m256i p01 = _mm256_packus_epi32(Clamp8(acc[0], maximum), Clamp8(acc[1], maximum));
  const __m256i p23 = _mm256_packus_epi32(Clamp8(acc[2], maximum), Clamp8(acc[3], maximum));
  const __m256i bytes = _mm256_packus_epi16(p01, p23);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(bytes, order));
}

// 8 samples of 8 bits from one accumulator.
VELM_TARGET_AVX2 inline void Store8(uint8_t* out, __m256 acc) {
  const __m256i v = Clamp8(acc, _mm256_set1_ps(255.0f));
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
}

// 8 samples of 16 bits from one accumulator.
VELM_TARGET_AVX2 inline void Store8(uint16_t* out, __m256 acc) {
  const __m256i v = Clamp8(acc, _mm256_set1_ps(65535.0f));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                   _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
}

VELM_TARGET_AVX2 inline void Store32(uint16_t* out, const __m256* acc) {
  for (int j = 0; j < 4; ++j) Store8(out + 8 * j, acc[j]);
}

template <class T>
VELM_TARGET_AVX2 void RowTapsAVX2(const T* gathered, int64_t length, int64_t taps, const float* const* weights,
                                  T* out) {
  int64_t k = 0;
  for (; k + 32 <= length; k += 32) {
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    for (int64_t t = 0; t < taps; ++t) {
      const T* s = gathered + t * length + k;
      const float* w = weights[t] + k;
      for (int j = 0; j < 4; ++j)
        acc[j] = _mm256_add_ps(acc[j], _mm256_mul_ps(Widen8(s + 8 * j), _mm256_loadu_ps(w + 8 * j)));
    }
    Store32(out + k, acc);
  }
  for (; k < length; k += 8) {
    __m256 acc = _mm256_setzero_ps();
    for (int64_t t = 0; t < taps; ++t)
      acc = _mm256_add_ps(acc, _mm256_mul_ps(Widen8(gathered + t * length + k), _mm256_loadu_ps(weights[t] + k)));
    Store8(out + k, acc);
  }
}

template <class T>
VELM_TARGET_AVX2 void LineTapsAVX2(const T* const* rows, const float* weights, int64_t taps, int64_t count,
                                   T* out) {
  int64_t k = 0;
  for (; k + 32 <= count; k += 32) {
    __m256 acc[4] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps()};
    for (int64_t t = 0; t < taps; ++t) {
      const T* s = rows[t] + k;
      const __m256 w = _mm256_set1_ps(weights[t]);
      for (int j = 0; j < 4; ++j) acc[j] = _mm256_add_ps(acc[j], _mm256_mul_ps(Widen8(s + 8 * j), w));
    }
    Store32(out + k, acc);
  }
  for (; k + 8 <= count; k += 8) {
    __m256 acc = _mm256_setzero_ps();
    for (int64_t t = 0; t < taps; ++t)
      acc = _mm256_add_ps(acc, _mm256_mul_ps(Widen8(rows[t] + k), _mm256_set1_ps(weights[t])));
    Store8(out + k, acc);
  }
  LineTapsScalarRange(rows, weights, taps, k, count, out);
}

// ---- Tables ---------------------------------------------------------------------------

const BlitKernels<uint8_t> kKernels8[] = {
    {RowTapsScalar<uint8_t>, LineTapsScalar<uint8_t>},
    {RowTapsSSE41_8, LineTapsSSE41_8},
    {RowTapsAVX2<uint8_t>, LineTapsAVX2<uint8_t>},
};

const BlitKernels<uint16_t> kKernels16[] = {
    {RowTapsScalar<uint16_t>, LineTapsScalar<uint16_t>},
    {RowTapsSSE41_16, LineTapsSSE41_16},
    {RowTapsAVX2<uint16_t>, LineTapsAVX2<uint16_t>},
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
  }
  return false;
}

BlitKernelLevel BlitKernelBestLevel() {
  static const BlitKernelLevel best = [] {
    if (BlitKernelLevelSupported(BlitKernelLevel::kAVX2)) return BlitKernelLevel::kAVX2;
    if (BlitKernelLevelSupported(BlitKernelLevel::kSSE41)) return BlitKernelLevel::kSSE41;
    return BlitKernelLevel::kScalar;
  }();
  return best;
}

const BlitKernels<uint8_t>& BlitKernels8(BlitKernelLevel level) { return kKernels8[static_cast<int>(level)]; }

const BlitKernels<uint16_t>& BlitKernels16(BlitKernelLevel level) { return kKernels16[static_cast<int>(level)]; }
