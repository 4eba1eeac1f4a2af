#pragma once
// Private: what the kernels of every instruction set share (BlitKernels.h states the
// contract). Each set lives in a file of its own beside the plain reference
// (BlitKernelsScalar.cpp); BlitKernels.cpp holds the dispatch table.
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

// ---- AVX2 helpers (the AVX-512 line pass ends with them too) ----

VELM_TARGET_AVX2 inline __m256 Clamp8(__m256 acc, __m256 maximum) {
  return _mm256_min_ps(_mm256_max_ps(acc, _mm256_setzero_ps()), maximum);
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

}  // namespace blit
