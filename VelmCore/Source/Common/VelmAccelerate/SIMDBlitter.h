#pragma once
// The built-in blitter: the separable resampler over T samples (unsigned char or unsigned
// short) with N interleaved channels (1 to 4), with vector code of level SIMD or above.
// Modes 1 to 3 (linear, cubic, Lanczos-3).
#include "BaseBlitter.h"

template <class T, int N, SIMD Level>
class SIMDBlitter : public BaseBlitter<T, N, BlitFilter<T, N, Level>> {
 public:
  SIMDBlitter() = default;
  ~SIMDBlitter() override;
};

#define VELM_SIMD_BLITTER_INSTANCES(T)                \
  extern template class SIMDBlitter<T, 1, kSIMDSSE41>; \
  extern template class SIMDBlitter<T, 2, kSIMDSSE41>; \
  extern template class SIMDBlitter<T, 3, kSIMDSSE41>; \
  extern template class SIMDBlitter<T, 4, kSIMDSSE41>;
VELM_SIMD_BLITTER_INSTANCES(unsigned char)
VELM_SIMD_BLITTER_INSTANCES(unsigned short)
#undef VELM_SIMD_BLITTER_INSTANCES
