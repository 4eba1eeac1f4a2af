// The warp's loops for 8-bit RGBA into 8-bit RGBA with SSE4.1: positions and weights for
// four pixels at a time, then one pixel's four planes per vector. Every operation is the
// plain loop's, in its order.
#include <immintrin.h>

#include "WarpKernels.h"

#define VELM_TARGET_SSE41 __attribute__((target("sse4.1")))

namespace {

struct Positions {
  __m128 sx, sy;
};

VELM_TARGET_SSE41 inline Positions PositionsOf(const WarpParams& p, int32_t x, float fy) {
  const __m128 fx = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3)));
  const __m128 byy = _mm_mul_ps(_mm_set1_ps(p.b), _mm_set1_ps(fy));
  const __m128 dyy = _mm_mul_ps(_mm_set1_ps(p.d), _mm_set1_ps(fy));
  return {_mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.a), fx), byy), _mm_set1_ps(p.offX)),
          _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(p.c), fx), dyy), _mm_set1_ps(p.offY))};
}

// floor(v) limited to lo..hi.
VELM_TARGET_SSE41 inline __m128 FloorLimited(__m128 v, float lo, float hi) {
  const __m128 f = _mm_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  return _mm_min_ps(_mm_max_ps(f, _mm_set1_ps(lo)), _mm_set1_ps(hi));
}

// Four samples of a pixel as floats.
VELM_TARGET_SSE41 inline __m128 Load4(const uint8_t* s) {
  int32_t v;
  __builtin_memcpy(&v, s, 4);
  return _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

// Limited to 0..255 (NaN as 0), rounded half away from zero, stored as four bytes.
VELM_TARGET_SSE41 inline void Store4(__m128 v, uint8_t* o) {
  v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(255.0f));
  const __m128 whole = _mm_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m128 up = _mm_and_ps(_mm_cmpge_ps(_mm_sub_ps(v, whole), _mm_set1_ps(0.5f)), _mm_set1_ps(1.0f));
  const __m128i n = _mm_cvttps_epi32(_mm_add_ps(whole, up));
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(n, n), _mm_setzero_si128()));
  __builtin_memcpy(o, &bytes, 4);
}

// The cubic weights of four fractions: w[j] lane i is tap j of pixel i.
VELM_TARGET_SSE41 inline void CubicWeights4(__m128 t, __m128 w[4]) {
  const __m128 t2 = _mm_mul_ps(t, t);
  const __m128 t3 = _mm_mul_ps(t2, t);
  for (int j = 0; j < 4; ++j) {
    __m128 v = _mm_add_ps(_mm_set1_ps(kWarpCubicBasis[0][j]), _mm_mul_ps(t, _mm_set1_ps(kWarpCubicBasis[1][j])));
    v = _mm_add_ps(v, _mm_mul_ps(t2, _mm_set1_ps(kWarpCubicBasis[2][j])));
    w[j] = _mm_add_ps(v, _mm_mul_ps(t3, _mm_set1_ps(kWarpCubicBasis[3][j])));
  }
}

}  // namespace

VELM_TARGET_SSE41 void WarpRowBilinearRGBA8SSE41(const WarpParams& p, int32_t y, int32_t x, int32_t count,
                                                  void* out) {
  const uint8_t* region = static_cast<const uint8_t*>(p.region);
  uint8_t* o = static_cast<uint8_t*>(out);
  const float fy = static_cast<float>(y);
  const float left = static_cast<float>(p.regionLeft), right = static_cast<float>(p.regionRight - 2);
  const float top = static_cast<float>(p.regionTop), bottom = static_cast<float>(p.regionBottom - 2);
  const __m128 one = _mm_set1_ps(1.0f), scale = _mm_set1_ps(p.scale);
  alignas(16) float w[4][4];
  alignas(16) int32_t offsets[4];
  for (int32_t i = 0; i < count; i += 4) {
    const Positions pos = PositionsOf(p, x + i, fy);
    const __m128 ix = FloorLimited(pos.sx, left, right);
    const __m128 iy = FloorLimited(pos.sy, top, bottom);
    const __m128 tx = _mm_sub_ps(pos.sx, ix), ty = _mm_sub_ps(pos.sy, iy);
    _mm_store_ps(w[3], _mm_mul_ps(tx, ty));
    _mm_store_ps(w[0], _mm_mul_ps(_mm_sub_ps(one, tx), _mm_sub_ps(one, ty)));
    _mm_store_ps(w[1], _mm_mul_ps(_mm_sub_ps(one, ty), tx));
    _mm_store_ps(w[2], _mm_mul_ps(_mm_sub_ps(one, tx), ty));
    const __m128i col = _mm_sub_epi32(_mm_cvtps_epi32(ix), _mm_set1_epi32(p.originX));
    const __m128i row = _mm_sub_epi32(_mm_cvtps_epi32(iy), _mm_set1_epi32(p.originY));
    _mm_store_si128(reinterpret_cast<__m128i*>(offsets), col);
    alignas(16) int32_t rows[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(rows), row);
    const int32_t n = count - i < 4 ? count - i : 4;
    for (int32_t k = 0; k < n; ++k) {
      const uint8_t* s00 = region + rows[k] * p.stride + static_cast<int64_t>(offsets[k]) * 4;
      const uint8_t* s01 = s00 + p.stride;
      __m128 v = _mm_add_ps(_mm_mul_ps(Load4(s00), _mm_set1_ps(w[0][k])), _mm_mul_ps(Load4(s00 + 4), _mm_set1_ps(w[1][k])));
      v = _mm_add_ps(v, _mm_mul_ps(Load4(s01), _mm_set1_ps(w[2][k])));
      v = _mm_add_ps(v, _mm_mul_ps(Load4(s01 + 4), _mm_set1_ps(w[3][k])));
      Store4(_mm_mul_ps(v, scale), o);
      o += 4;
    }
  }
}

VELM_TARGET_SSE41 void WarpRowBicubicRGBA8SSE41(const WarpParams& p, int32_t y, int32_t x, int32_t count,
                                                 void* out) {
  const uint8_t* region = static_cast<const uint8_t*>(p.region);
  uint8_t* o = static_cast<uint8_t*>(out);
  const float fy = static_cast<float>(y);
  const float left = static_cast<float>(p.boxLeft), right = static_cast<float>(p.boxRight - 1);
  const float top = static_cast<float>(p.boxTop), bottom = static_cast<float>(p.boxBottom - 1);
  const __m128 scale = _mm_set1_ps(p.scale);
  alignas(16) float wx[4][4], wy[4][4];
  alignas(16) int32_t cols[4], rows[4];
  for (int32_t i = 0; i < count; i += 4) {
    const Positions pos = PositionsOf(p, x + i, fy);
    const __m128 ix = FloorLimited(pos.sx, left, right);
    const __m128 iy = FloorLimited(pos.sy, top, bottom);
    __m128 w[4];
    CubicWeights4(_mm_sub_ps(pos.sx, ix), w);
    for (int j = 0; j < 4; ++j) _mm_store_ps(wx[j], w[j]);
    CubicWeights4(_mm_sub_ps(pos.sy, iy), w);
    for (int j = 0; j < 4; ++j) _mm_store_ps(wy[j], w[j]);
    _mm_store_si128(reinterpret_cast<__m128i*>(cols),
                    _mm_sub_epi32(_mm_cvtps_epi32(ix), _mm_set1_epi32(p.originX + 1)));
    _mm_store_si128(reinterpret_cast<__m128i*>(rows),
                    _mm_sub_epi32(_mm_cvtps_epi32(iy), _mm_set1_epi32(p.originY + 1)));
    const int32_t n = count - i < 4 ? count - i : 4;
    for (int32_t k = 0; k < n; ++k) {
      const uint8_t* s = region + rows[k] * p.stride + static_cast<int64_t>(cols[k]) * 4;
      const __m128 w0 = _mm_set1_ps(wx[0][k]), w1 = _mm_set1_ps(wx[1][k]);
      const __m128 w2 = _mm_set1_ps(wx[2][k]), w3 = _mm_set1_ps(wx[3][k]);
      __m128 v = _mm_setzero_ps();
      for (int r = 0; r < 4; ++r, s += p.stride) {
        __m128 sum = _mm_add_ps(_mm_mul_ps(Load4(s), w0), _mm_mul_ps(Load4(s + 4), w1));
        sum = _mm_add_ps(sum, _mm_mul_ps(Load4(s + 8), w2));
        sum = _mm_add_ps(sum, _mm_mul_ps(Load4(s + 12), w3));
        v = _mm_add_ps(v, _mm_mul_ps(sum, _mm_set1_ps(wy[r][k])));
      }
      Store4(_mm_mul_ps(v, scale), o);
      o += 4;
    }
  }
}
