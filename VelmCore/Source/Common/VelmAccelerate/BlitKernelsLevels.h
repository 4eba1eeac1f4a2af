#pragma once
// Private: what the kernels of every instruction set share (BlitKernels.h states the
// contract). Each set lives in a file of its own beside the plain reference
// (BlitKernelsScalar.cpp), the vector sets through the passes of BlitKernelsVector.h;
// BlitKernels.cpp holds the dispatch table.
#include <immintrin.h>
#include <math.h>
#include <string.h>

#include <limits>

#include "BlitKernels.h"

#define VELM_TARGET_SSE41 __attribute__((target("sse4.1")))
#define VELM_TARGET_AVX2 __attribute__((target("avx2")))
#define VELM_TARGET_AVX512 __attribute__((target("avx512f")))

namespace blit {

// The kernels of one level, for both sample types.
struct BlitKernelSet {
  BlitKernels<uint8_t> samples8;
  BlitKernels<uint16_t> samples16;
};

extern const BlitKernelSet kBlitKernelsScalar;
extern const BlitKernelSet kBlitKernelsSSE41;
extern const BlitKernelSet kBlitKernelsAVX2;
extern const BlitKernelSet kBlitKernelsAVX512;

// The AVX-512 level turns pixels with the AVX2 loop.
VELM_TARGET_AVX2 void Turn32AVX2(const uint8_t* src, int64_t srcStride, int64_t rows, int64_t columns,
                                 uint8_t* dst, int64_t dstStride);

template <class T>
constexpr float kSampleMax = static_cast<float>(std::numeric_limits<T>::max());

// Clamp to [0, maximum] and truncate toward zero.
template <class T>
inline float StoreValue(float acc) {
  float v = acc > 0.0f ? acc : 0.0f;
  v = v < kSampleMax<T> ? v : kSampleMax<T>;
  return truncf(v);
}

constexpr int64_t kColumnBand = 64;

// The plain line pass over samples begin to end: the tails of the vector versions.
template <class T>
inline void LineTapsScalarRange(const float* const* rows, const float* weights, int64_t taps, int64_t begin,
                                int64_t end, T* out) {
  for (int64_t k = begin; k < end; ++k) {
    float acc = 0.0f;
    for (int64_t t = 0; t < taps; ++t) acc += rows[t][k] * weights[t];
    out[k] = static_cast<T>(StoreValue<T>(acc));
  }
}

// Pixels of rows r0 to r1 and columns c0 to c1 turned one at a time.
inline void Turn32Range(const uint8_t* src, int64_t srcStride, int64_t r0, int64_t r1, int64_t c0, int64_t c1,
                        uint8_t* dst, int64_t dstStride) {
  for (int64_t r = r0; r < r1; ++r)
    for (int64_t c = c0; c < c1; ++c) memcpy(dst + c * dstStride + r * 4, src + r * srcStride + c * 4, 4);
}

// ---- Eight floats with AVX2 (the AVX-512 line pass ends with them too) ----

struct Vec8 {
  using Type = __m256;
  static constexpr int64_t kWidth = 8;

  VELM_TARGET_AVX2 static Type Zero() { return _mm256_setzero_ps(); }
  VELM_TARGET_AVX2 static Type Set(float v) { return _mm256_set1_ps(v); }
  VELM_TARGET_AVX2 static Type Load(const float* p) { return _mm256_loadu_ps(p); }
  VELM_TARGET_AVX2 static Type Widen(const uint8_t* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  VELM_TARGET_AVX2 static Type Widen(const uint16_t* p) {
    return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))));
  }
  VELM_TARGET_AVX2 static Type MulAdd(Type acc, Type v, Type w) { return _mm256_add_ps(acc, _mm256_mul_ps(v, w)); }
  VELM_TARGET_AVX2 static Type Clamp(Type acc, Type maximum) {
    return _mm256_min_ps(_mm256_max_ps(acc, _mm256_setzero_ps()), maximum);
  }

  VELM_TARGET_AVX2 static void StoreGroups(float* out, int64_t groupStride, Type acc, Type maximum) {
    const __m256 v = _mm256_round_ps(Clamp(acc, maximum), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    _mm_storeu_ps(out, _mm256_castps256_ps128(v));
    _mm_storeu_ps(out + groupStride, _mm256_extractf128_ps(v, 1));
  }

  VELM_TARGET_AVX2 static void Store(uint8_t* out, Type acc) {
    const __m256i v = _mm256_cvttps_epi32(Clamp(acc, _mm256_set1_ps(255.0f)));
    const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
  }
  VELM_TARGET_AVX2 static void Store(uint16_t* out, Type acc) {
    const __m256i v = _mm256_cvttps_epi32(Clamp(acc, _mm256_set1_ps(65535.0f)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
  }

  VELM_TARGET_AVX2 static void Store4(uint8_t* out, const Type* acc) {
    const __m256 maximum = _mm256_set1_ps(255.0f);
    const __m256i p01 = _mm256_packus_epi32(_mm256_cvttps_epi32(Clamp(acc[0], maximum)),
                                            _mm256_cvttps_epi32(Clamp(acc[1], maximum)));
    const __m256i p23 = _mm256_packus_epi32(_mm256_cvttps_epi32(Clamp(acc[2], maximum)),
                                            _mm256_cvttps_epi32(Clamp(acc[3], maximum)));
    const __m256i bytes = _mm256_packus_epi16(p01, p23);
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(bytes, order));
  }
  VELM_TARGET_AVX2 static void Store4(uint16_t* out, const Type* acc) {
    for (int j = 0; j < 4; ++j) Store(out + 8 * j, acc[j]);
  }
};

}  // namespace blit
