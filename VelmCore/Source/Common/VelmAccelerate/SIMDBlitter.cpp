/*
 * Defines the built-in blitter's destructor and explicitly instantiates the SSE4.1 blitter for
 * 8-bit and 16-bit samples with one to four channels. This matches the extern declarations in its
 * header.
 */
#include "SIMDBlitter.h"

template <class T, int N, SIMD Level>
SIMDBlitter<T, N, Level>::~SIMDBlitter() = default;

#define VELM_SIMD_BLITTER_INSTANCES(T)         \
  template class SIMDBlitter<T, 1, kSIMDSSE41>; \
  template class SIMDBlitter<T, 2, kSIMDSSE41>; \
  template class SIMDBlitter<T, 3, kSIMDSSE41>; \
  template class SIMDBlitter<T, 4, kSIMDSSE41>;
VELM_SIMD_BLITTER_INSTANCES(unsigned char)
VELM_SIMD_BLITTER_INSTANCES(unsigned short)
