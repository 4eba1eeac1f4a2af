// The kernels for SSE4.1: four samples a vector.
#define VELM_KERNEL_TARGET VELM_TARGET_SSE41
#include "BlitKernelsVector.h"

namespace blit {
namespace {

// Four-float vector type for the shared passes; each Store writes four samples, Store4 sixteen.
struct Vec4 {
  using Type = __m128;
  static constexpr int64_t kWidth = 4;

  VELM_TARGET_SSE41 static Type Zero() { return _mm_setzero_ps(); }
  VELM_TARGET_SSE41 static Type Set(float v) { return _mm_set1_ps(v); }
  VELM_TARGET_SSE41 static Type Load(const float* p) { return _mm_loadu_ps(p); }
  // Reads only four bytes, through memcpy, so no wider load runs past the four samples and no
  // alignment is needed.
  VELM_TARGET_SSE41 static Type Widen(const uint8_t* p) {
    int32_t bits;
    __builtin_memcpy(&bits, p, sizeof(bits));
    return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bits)));
  }
  // Loads eight bytes: four 16-bit samples.
  VELM_TARGET_SSE41 static Type Widen(const uint16_t* p) {
    return _mm_cvtepi32_ps(_mm_cvtepu16_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
  }
  VELM_TARGET_SSE41 static Type MulAdd(Type acc, Type v, Type w) { return _mm_add_ps(acc, _mm_mul_ps(v, w)); }
  VELM_TARGET_SSE41 static Type Clamp(Type acc, Type maximum) {
    return _mm_min_ps(_mm_max_ps(acc, _mm_setzero_ps()), maximum);
  }
  // Clamps, then truncates toward zero into 32-bit integers: 254.7 gives 254, -1.5 gives 0.
  VELM_TARGET_SSE41 static __m128i Integers(Type acc, Type maximum) { return _mm_cvttps_epi32(Clamp(acc, maximum)); }

  // Four lanes fill one whole group, so groupStride is not needed.
  VELM_TARGET_SSE41 static void StoreGroups(float* out, int64_t, Type acc, Type maximum) {
    _mm_storeu_ps(out, _mm_round_ps(Clamp(acc, maximum), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC));
  }

  // Packs to words, then to bytes, with unsigned saturation; zeros fill the unused lanes and only
  // the low four bytes are written.
  VELM_TARGET_SSE41 static void Store(uint8_t* out, Type acc) {
    const __m128i words = _mm_packus_epi32(Integers(acc, _mm_set1_ps(255.0f)), _mm_setzero_si128());
    const int32_t bits = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
    __builtin_memcpy(out, &bits, sizeof(bits));
  }
  // Writes eight bytes: the four 16-bit results.
  VELM_TARGET_SSE41 static void Store(uint16_t* out, Type acc) {
    const __m128i words = _mm_packus_epi32(Integers(acc, _mm_set1_ps(65535.0f)), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), words);
  }

  // Keeps lane order: acc[0] gives bytes 0-3, acc[1] 4-7, acc[2] 8-11 and acc[3] 12-15, since each
  // pack puts its first operand in the low half.
  VELM_TARGET_SSE41 static void Store4(uint8_t* out, const Type* acc) {
    const __m128 maximum = _mm_set1_ps(255.0f);
    const __m128i lo = _mm_packus_epi32(Integers(acc[0], maximum), Integers(acc[1], maximum));
    const __m128i hi = _mm_packus_epi32(Integers(acc[2], maximum), Integers(acc[3], maximum));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(lo, hi));
  }
  // Sixteen 16-bit results in two stores of eight samples.
  VELM_TARGET_SSE41 static void Store4(uint16_t* out, const Type* acc) {
    const __m128 maximum = _mm_set1_ps(65535.0f);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_packus_epi32(Integers(acc[0], maximum), Integers(acc[1], maximum)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8),
                     _mm_packus_epi32(Integers(acc[2], maximum), Integers(acc[3], maximum)));
  }
};

// Same scheme as Turn32AVX2 with 4 x 4 blocks of 16-byte rows. With 6 rows and 5 columns, rows 0-3
// get the block at column 0 and column 4 pixel by pixel, then rows 4-5 all go through Turn32Range.
VELM_TARGET_SSE41 void Turn32SSE41(const uint8_t* src, int64_t srcStride, int64_t rows, int64_t columns,
                                   uint8_t* dst, int64_t dstStride) {
  const int64_t rowBlocks = rows / 4 * 4, columnBlocks = columns / 4 * 4;
  for (int64_t r = 0; r < rowBlocks; r += 4) {
    for (int64_t c = 0; c < columnBlocks; c += 4) {
      __m128i v[4];
      for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + (r + k) * srcStride + c * 4));
      // Interleaves rows 0 and 1, and rows 2 and 3, pixel by pixel.
      const __m128i t0 = _mm_unpacklo_epi32(v[0], v[1]), t1 = _mm_unpackhi_epi32(v[0], v[1]);
      const __m128i t2 = _mm_unpacklo_epi32(v[2], v[3]), t3 = _mm_unpackhi_epi32(v[2], v[3]);
      // Joining 64-bit halves gives whole columns: unpacklo_epi64(t0, t2) is pixel 0 of rows 0-3,
      // unpackhi_epi64(t0, t2) pixel 1, and t1 with t3 give pixels 2 and 3.
      const __m128i out[4] = {_mm_unpacklo_epi64(t0, t2), _mm_unpackhi_epi64(t0, t2), _mm_unpacklo_epi64(t1, t3),
                              _mm_unpackhi_epi64(t1, t3)};
      // Source column c + k becomes row c + k of dst, starting at pixel r.
      for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (c + k) * dstStride + r * 4), out[k]);
    }
    Turn32Range(src, srcStride, r, r + 4, columnBlocks, columns, dst, dstStride);
  }
  Turn32Range(src, srcStride, rowBlocks, rows, 0, columns, dst, dstStride);
}

}  // namespace

// The table BlitKernels8 and BlitKernels16 return for kSSE41, through kKernelSets.
const BlitKernelSet kBlitKernelsSSE41 = {
    {ColumnTapsVector<Vec4, uint8_t>, LineTapsVector<Vec4, uint8_t>, Turn32SSE41},
    {ColumnTapsVector<Vec4, uint16_t>, LineTapsVector<Vec4, uint16_t>, Turn32SSE41},
};

}  // namespace blit
