// The kernels for AVX-512: sixteen samples a vector.
#define VELM_KERNEL_TARGET VELM_TARGET_AVX512
#include "BlitKernelsVector.h"

namespace blit {
namespace {

// The zero-masked forms with every lane selected: the plain intrinsics start from an
// undefined vector, which GCC reports as maybe uninitialised once they are inlined.
constexpr __mmask16 kAll16 = 0xFFFF;
// The four-lane mask that goes with the 128-bit extracts in StoreGroups.
constexpr __mmask8 kAll4 = 0xF;

// Same interface as Vec8 over sixteen lanes; MulAdd keeps the multiply and the add as two separate
// roundings, not one fused step, so results match the other levels.
struct Vec16 {
  using Type = __m512;
  using Half = Vec8;
  static constexpr int64_t kWidth = 16;

  VELM_TARGET_AVX512 static Type Zero() { return _mm512_setzero_ps(); }
  VELM_TARGET_AVX512 static Type Set(float v) { return _mm512_set1_ps(v); }
  VELM_TARGET_AVX512 static Type Load(const float* p) { return _mm512_loadu_ps(p); }
  // Reads exactly 16 bytes and widens them to 16 floats holding 0 to 255.
  VELM_TARGET_AVX512 static Type Widen(const uint8_t* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return _mm512_maskz_cvtepi32_ps(kAll16, _mm512_maskz_cvtepu8_epi32(kAll16, bytes));
  }
  // Reads 32 bytes: sixteen 16-bit samples.
  VELM_TARGET_AVX512 static Type Widen(const uint16_t* p) {
    const __m256i samples = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    return _mm512_maskz_cvtepi32_ps(kAll16, _mm512_maskz_cvtepu16_epi32(kAll16, samples));
  }
  VELM_TARGET_AVX512 static Type MulAdd(Type acc, Type v, Type w) { return _mm512_add_ps(acc, _mm512_mul_ps(v, w)); }
  VELM_TARGET_AVX512 static Type Clamp(Type acc, Type maximum) {
    return _mm512_maskz_min_ps(kAll16, _mm512_maskz_max_ps(kAll16, acc, _mm512_setzero_ps()), maximum);
  }

  // Truncates the clamped values to whole floats and writes four groups of four, groupStride
  // floats apart: lanes 0-3 at out, lanes 4-7 at out + groupStride, and so on, the layout
  // columnTaps promises.
  VELM_TARGET_AVX512 static void StoreGroups(float* out, int64_t groupStride, Type acc, Type maximum) {
    const __m512 v = _mm512_maskz_roundscale_ps(kAll16, Clamp(acc, maximum), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    _mm_storeu_ps(out, _mm512_maskz_extractf32x4_ps(kAll4, v, 0));
    _mm_storeu_ps(out + groupStride, _mm512_maskz_extractf32x4_ps(kAll4, v, 1));
    _mm_storeu_ps(out + 2 * groupStride, _mm512_maskz_extractf32x4_ps(kAll4, v, 2));
    _mm_storeu_ps(out + 3 * groupStride, _mm512_maskz_extractf32x4_ps(kAll4, v, 3));
  }

  // The clamped integers fit the narrowing.
  VELM_TARGET_AVX512 static void Store(uint8_t* out, Type acc) {
    // The conversion truncates, so 254.9 becomes 254 and -3 becomes 0; cvtepi32_epi8 then drops
    // high bits instead of saturating, which is why 300.0 must already have been clamped to 255.
    const __m512i v = _mm512_maskz_cvttps_epi32(kAll16, Clamp(acc, _mm512_set1_ps(255.0f)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm512_maskz_cvtepi32_epi8(kAll16, v));
  }
  VELM_TARGET_AVX512 static void Store(uint16_t* out, Type acc) {
    const __m512i v = _mm512_maskz_cvttps_epi32(kAll16, Clamp(acc, _mm512_set1_ps(65535.0f)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm512_maskz_cvtepi32_epi16(kAll16, v));
  }
  template <class T>
  VELM_TARGET_AVX512 static void Store4(T* out, const Type* acc) {
    // Writes 64 samples: the four accumulators' sixteen lanes back to back.
    for (int j = 0; j < 4; ++j) Store(out + 16 * j, acc[j]);
  }
};

}  // namespace

// The table BlitKernels8 and BlitKernels16 return for kAVX512, through kKernelSets.
const BlitKernelSet kBlitKernelsAVX512 = {
    {ColumnTapsVector<Vec16, uint8_t>, LineTapsVector<Vec16, uint8_t>, Turn32AVX2},
    {ColumnTapsVector<Vec16, uint16_t>, LineTapsVector<Vec16, uint16_t>, Turn32AVX2},
};

}  // namespace blit
