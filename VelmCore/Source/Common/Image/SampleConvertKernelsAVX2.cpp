// AVX2 versions of the conversion row loop for float destinations, eight samples a vector,
// with plain stores.
#include <immintrin.h>

#include "SampleConvertKernels.h"

#define VELM_TARGET_AVX2 __attribute__((target("avx2")))

namespace {

// Eight samples from in as floats, exactly as static_cast<float> of each.
VELM_TARGET_AVX2 inline __m256 Load8(const unsigned char* in) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in))));
}
VELM_TARGET_AVX2 inline __m256 Load8(const unsigned short* in) {
  return _mm256_cvtepi32_ps(_mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))));
}
VELM_TARGET_AVX2 inline __m256 Load8(const short* in) {
  return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))));
}
VELM_TARGET_AVX2 inline __m256 Load8(const int* in) {
  return _mm256_cvtepi32_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in)));
}
VELM_TARGET_AVX2 inline __m256 Load8(const float* in) { return _mm256_loadu_ps(in); }

template <typename S>
VELM_TARGET_AVX2 void RunToFloat(const S* in, float* out, int64_t n, float low, float high) {
  const __m256 lo = _mm256_set1_ps(low), hi = _mm256_set1_ps(high);
  int64_t i = 0;
  // max(lo, v) and min(hi, v) answer their second operand v when either is NaN, as the
  // reference's comparisons keep v.
  for (; i + 16 <= n; i += 16) {
    const __m256 a = _mm256_min_ps(hi, _mm256_max_ps(lo, Load8(in + i)));
    const __m256 b = _mm256_min_ps(hi, _mm256_max_ps(lo, Load8(in + i + 8)));
    _mm256_storeu_ps(out + i, a);
    _mm256_storeu_ps(out + i + 8, b);
  }
  for (; i + 8 <= n; i += 8) _mm256_storeu_ps(out + i, _mm256_min_ps(hi, _mm256_max_ps(lo, Load8(in + i))));
  SampleConvertRun(in + i, out + i, n - i, low, high);
}

}  // namespace

template <typename S>
void SampleConvertRunToFloatAVX2(const S* in, float* out, int64_t n, float low, float high) {
  RunToFloat(in, out, n, low, high);
}

template void SampleConvertRunToFloatAVX2(const unsigned char*, float*, int64_t, float, float);
template void SampleConvertRunToFloatAVX2(const unsigned short*, float*, int64_t, float, float);
template void SampleConvertRunToFloatAVX2(const short*, float*, int64_t, float, float);
template void SampleConvertRunToFloatAVX2(const int*, float*, int64_t, float, float);
template void SampleConvertRunToFloatAVX2(const float*, float*, int64_t, float, float);
