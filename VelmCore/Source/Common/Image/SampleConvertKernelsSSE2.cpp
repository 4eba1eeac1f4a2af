// SSE2 (the x86-64 baseline) versions of the conversion row loop for float destinations.
#include <emmintrin.h>

#include "SampleConvertKernels.h"

namespace {

// Four samples from in as floats, exactly as static_cast<float> of each.
inline __m128 Load4(const unsigned char* in) {
  int32_t bytes;
  __builtin_memcpy(&bytes, in, sizeof bytes);
  const __m128i zero = _mm_setzero_si128();
  const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
  return _mm_cvtepi32_ps(v);
}
inline __m128 Load4(const unsigned short* in) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, _mm_setzero_si128()));
}
inline __m128 Load4(const short* in) {
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
  return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
}
inline __m128 Load4(const int* in) { return _mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))); }
inline __m128 Load4(const float* in) { return _mm_loadu_ps(in); }

}  // namespace

template <typename S>
void SampleConvertRunToFloatSSE2(const S* in, float* out, int64_t n, float low, float high, bool streaming) {
  int64_t i = 0;
  // Streaming stores want 16-byte aligned destinations: the samples before are done plainly.
  if (streaming) {
    const int64_t head = static_cast<int64_t>((16 - (reinterpret_cast<uintptr_t>(out) & 15)) & 15) / 4;
    if ((reinterpret_cast<uintptr_t>(out) & 3) != 0 || head > n) streaming = false;
    else if (head > 0) {
      SampleConvertRun(in, out, head, low, high);
      i = head;
    }
  }
  const __m128 lo = _mm_set1_ps(low), hi = _mm_set1_ps(high);
  for (; i + 4 <= n; i += 4) {
    // max(lo, v) and min(hi, v) answer their second operand v when either is NaN, as the
    // reference's comparisons keep v.
    const __m128 v = _mm_min_ps(hi, _mm_max_ps(lo, Load4(in + i)));
    if (streaming)
      _mm_stream_ps(out + i, v);
    else
      _mm_storeu_ps(out + i, v);
  }
  if (streaming) _mm_sfence();
  SampleConvertRun(in + i, out + i, n - i, low, high);
}

template void SampleConvertRunToFloatSSE2(const unsigned char*, float*, int64_t, float, float, bool);
template void SampleConvertRunToFloatSSE2(const unsigned short*, float*, int64_t, float, float, bool);
template void SampleConvertRunToFloatSSE2(const short*, float*, int64_t, float, float, bool);
template void SampleConvertRunToFloatSSE2(const int*, float*, int64_t, float, float, bool);
template void SampleConvertRunToFloatSSE2(const float*, float*, int64_t, float, float, bool);
