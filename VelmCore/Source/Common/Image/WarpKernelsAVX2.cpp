// The warp's loops for 8-bit RGBA into 8-bit RGBA with AVX2: positions and weights for
// eight pixels at a time, then two pixels' four planes per vector (one pixel a half).
// Every operation is the plain loop's, in its order.
#include <immintrin.h>

#include <climits>
#include <cmath>

#include "WarpKernels.h"

#define VELM_TARGET_AVX2 __attribute__((target("avx2")))

namespace {

struct Positions {
  __m256 sx, sy;
};

VELM_TARGET_AVX2 inline Positions PositionsOf(const WarpParams& p, int32_t x, float fy) {
  const __m256 fx = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(x), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  const __m256 byy = _mm256_mul_ps(_mm256_set1_ps(p.b), _mm256_set1_ps(fy));
  const __m256 dyy = _mm256_mul_ps(_mm256_set1_ps(p.d), _mm256_set1_ps(fy));
  return {_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(p.a), fx), byy), _mm256_set1_ps(p.offX)),
          _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(_mm256_set1_ps(p.c), fx), dyy), _mm256_set1_ps(p.offY))};
}

VELM_TARGET_AVX2 inline __m256 FloorLimited(__m256 v, float lo, float hi) {
  const __m256 f = _mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  return _mm256_min_ps(_mm256_max_ps(f, _mm256_set1_ps(lo)), _mm256_set1_ps(hi));
}

// Pixel a's four samples in the low half, pixel b's in the high half, as floats.
VELM_TARGET_AVX2 inline __m256 Load2x4(const uint8_t* a, const uint8_t* b) {
  int32_t va, vb;
  __builtin_memcpy(&va, a, 4);
  __builtin_memcpy(&vb, b, 4);
  return _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_unpacklo_epi32(_mm_cvtsi32_si128(va), _mm_cvtsi32_si128(vb))));
}

// Lane k of w in the low half, lane k + 1 in the high half.
VELM_TARGET_AVX2 inline __m256 Pair(__m256 w, int k) {
  const __m256i index = _mm256_setr_epi32(k, k, k, k, k + 1, k + 1, k + 1, k + 1);
  return _mm256_permutevar8x32_ps(w, index);
}

// Limited to 0..255 (NaN as 0), rounded half away from zero, stored as eight bytes.
VELM_TARGET_AVX2 inline void Store2x4(__m256 v, uint8_t* o, bool both) {
  v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
  const __m256 whole = _mm256_round_ps(v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  const __m256 up =
      _mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(v, whole), _mm256_set1_ps(0.5f), _CMP_GE_OQ), _mm256_set1_ps(1.0f));
  const __m256i n = _mm256_cvttps_epi32(_mm256_add_ps(whole, up));
  const __m128i words = _mm_packus_epi32(_mm256_castsi256_si128(n), _mm256_extracti128_si256(n, 1));
  const __m128i bytes = _mm_packus_epi16(words, words);
  if (both) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), bytes);
  } else {
    const int32_t first = _mm_cvtsi128_si32(bytes);
    __builtin_memcpy(o, &first, 4);
  }
}

VELM_TARGET_AVX2 inline void CubicWeights8(__m256 t, __m256 w[4]) {
  const __m256 t2 = _mm256_mul_ps(t, t);
  const __m256 t3 = _mm256_mul_ps(t2, t);
  for (int j = 0; j < 4; ++j) {
    __m256 v = _mm256_add_ps(_mm256_set1_ps(kWarpCubicBasis[0][j]),
                             _mm256_mul_ps(t, _mm256_set1_ps(kWarpCubicBasis[1][j])));
    v = _mm256_add_ps(v, _mm256_mul_ps(t2, _mm256_set1_ps(kWarpCubicBasis[2][j])));
    w[j] = _mm256_add_ps(v, _mm256_mul_ps(t3, _mm256_set1_ps(kWarpCubicBasis[3][j])));
  }
}

// Byte offsets of the pixels at columns ix - dx and rows iy - dy of the region.
VELM_TARGET_AVX2 inline void Offsets(const WarpParams& p, __m256 ix, __m256 iy, int32_t dx, int32_t dy,
                                     int64_t out[8]) {
  alignas(32) int32_t cols[8], rows[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(cols),
                     _mm256_sub_epi32(_mm256_cvtps_epi32(ix), _mm256_set1_epi32(p.originX + dx)));
  _mm256_store_si256(reinterpret_cast<__m256i*>(rows),
                     _mm256_sub_epi32(_mm256_cvtps_epi32(iy), _mm256_set1_epi32(p.originY + dy)));
  for (int k = 0; k < 8; ++k) out[k] = rows[k] * p.stride + static_cast<int64_t>(cols[k]) * 4;
}

// One plane of eight 4-byte pixels as floats; pick moves the plane's byte to the bottom of
// each pixel and clears the rest.
VELM_TARGET_AVX2 inline __m256 Plane(__m256i pixels, __m256i pick) {
  return _mm256_cvtepi32_ps(_mm256_shuffle_epi8(pixels, pick));
}

// The byte picks of the four planes.
VELM_TARGET_AVX2 inline __m256i PlanePick(int plane) {
  const char z = static_cast<char>(0x80), b = static_cast<char>(plane);
  return _mm256_setr_epi8(b, z, z, z, static_cast<char>(b + 4), z, z, z, static_cast<char>(b + 8), z, z, z,
                          static_cast<char>(b + 12), z, z, z, b, z, z, z, static_cast<char>(b + 4), z, z, z,
                          static_cast<char>(b + 8), z, z, z, static_cast<char>(b + 12), z, z, z);
}

// Four planes of eight pixels, each limited to 0..255, rounded half away from zero and
// packed as 4-byte pixels. For v in 0..255, v + 0.5 truncated rounds like roundf except at
// the float just below 0.5, whose sum rounds up to 1: that one is taken back.
VELM_TARGET_AVX2 inline __m256i RoundedPixels(const __m256 planes[4]) {
  __m256i n[4];
  for (int k = 0; k < 4; ++k) {
    const __m256 v = _mm256_min_ps(_mm256_max_ps(planes[k], _mm256_setzero_ps()), _mm256_set1_ps(255.0f));
    const __m256i below = _mm256_castps_si256(_mm256_cmp_ps(v, _mm256_set1_ps(0.49999997f), _CMP_EQ_OQ));
    n[k] = _mm256_add_epi32(_mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f))), below);
  }
  const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(n[0], n[1]), _mm256_packus_epi32(n[2], n[3]));
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                         13, 2, 6, 10, 14, 3, 7, 11, 15);
  return _mm256_shuffle_epi8(bytes, order);
}

// Pixels at columns cx, rows cy (8 lanes). With an edge, positions outside the image take
// the fill pixel, or the nearest edge pixel with its alpha cleared unless all planes are
// kept; lanes not valid read nothing.
struct Gatherer {
  const int* base;
  __m256i rowPixels, originX, originY;
  bool edge;
  __m256i left, top, right, bottom;  // inclusive limits of the image
  __m256i fill;                      // the fill pixel, when there is one
  bool hasFill;
  __m256i keep;  // the bytes kept of a replicated pixel
  int64_t below;  // bytes from a pixel's first tap to the lower taps of the pixel below it
};

// Lanes 0..n-1 set.
VELM_TARGET_AVX2 inline __m256i ValidLanes(int32_t n) {
  return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

// The pixel at index of an edge gatherer, its image position clamped into the image; lanes
// not inside the image take the fill pixel, or that edge pixel with only the kept bytes.
VELM_TARGET_AVX2 inline __m256i EdgeTap(const Gatherer& g, __m256i index, __m256i inside, __m256i valid) {
  const __m256i none = _mm256_setzero_si256();
  // A gather with no lane to read reads nothing: skipped.
  if (g.hasFill) {
    const __m256i load = _mm256_and_si256(valid, inside);
    const __m256i read =
        _mm256_testz_si256(load, load) ? none : _mm256_mask_i32gather_epi32(none, g.base, index, load, 4);
    return _mm256_blendv_epi8(g.fill, read, inside);
  }
  const __m256i read = _mm256_mask_i32gather_epi32(none, g.base, index, valid, 4);
  return _mm256_blendv_epi8(_mm256_and_si256(read, g.keep), read, inside);
}

// The first n (1..8) of eight 4-byte pixels stored at o.
VELM_TARGET_AVX2 inline void StorePixels(__m256i pixels, int32_t n, uint8_t* o) {
  if (n == 8) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), pixels);
  } else {
    alignas(32) uint8_t tail[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tail), pixels);
    __builtin_memcpy(o, tail, static_cast<size_t>(n) * 4);
  }
}

// The four taps (cx, cy), (cx + 1, cy), (cx, cy + 1), (cx + 1, cy + 1) of eight pixels.
template <bool kEdge>
VELM_TARGET_AVX2 inline void GatherTaps(const Gatherer& g, __m256i cx, __m256i cy, __m256i valid, __m256i taps[4]) {
  const __m256i one = _mm256_set1_epi32(1);
  if constexpr (!kEdge) {
    const __m256i row = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_sub_epi32(cy, g.originY), g.rowPixels),
                                         _mm256_sub_epi32(cx, g.originX));
    // Each pixel's two horizontal taps are neighbours: loaded as one 8-byte pair (lanes
    // past the valid ones repeat the first pixel), then split into the left and the right
    // taps in pixel order.
    alignas(32) int32_t at[8];
    const __m256i first = _mm256_set1_epi32(_mm256_cvtsi256_si32(row));
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_blendv_epi8(first, row, valid));
    const int64_t down = static_cast<int64_t>(_mm256_cvtsi256_si32(g.rowPixels)) * 4;
    const char* base = reinterpret_cast<const char*>(g.base);
    // The next row's pixels need about one source row more than this row's: fetched into
    // the cache now, while this row's loads are waited for.
    for (int k = 0; k < 8; k += 2) {
      const uintptr_t later = reinterpret_cast<uintptr_t>(base) + static_cast<uintptr_t>(at[k]) * 4 +
                              static_cast<uintptr_t>(g.below);
      _mm_prefetch(reinterpret_cast<const char*>(later), _MM_HINT_T0);
    }
    for (int r = 0; r < 2; ++r) {
      __m128d quarter[4];
      for (int q = 0; q < 4; ++q) {
        const char* a = base + static_cast<int64_t>(at[2 * q]) * 4 + r * down;
        const char* b = base + static_cast<int64_t>(at[2 * q + 1]) * 4 + r * down;
        quarter[q] = _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                                  reinterpret_cast<const double*>(b));
      }
      // low: pixels 0, 1 | 4, 5; high: pixels 2, 3 | 6, 7 (each an 8-byte pair).
      const __m256 low = _mm256_castpd_ps(_mm256_set_m128d(quarter[2], quarter[0]));
      const __m256 high = _mm256_castpd_ps(_mm256_set_m128d(quarter[3], quarter[1]));
      taps[2 * r] = _mm256_castps_si256(_mm256_shuffle_ps(low, high, 0x88));
      taps[2 * r + 1] = _mm256_castps_si256(_mm256_shuffle_ps(low, high, 0xDD));
    }
    return;
  }
  // Positions outside the image: the fill pixel, or the nearest edge pixel with its alpha
  // cleared unless all planes are kept.
  const __m256i cx1 = _mm256_add_epi32(cx, one), cy1 = _mm256_add_epi32(cy, one);
  const __m256i x0 = _mm256_min_epi32(_mm256_max_epi32(cx, g.left), g.right);
  const __m256i x1 = _mm256_min_epi32(_mm256_max_epi32(cx1, g.left), g.right);
  const __m256i y0 = _mm256_min_epi32(_mm256_max_epi32(cy, g.top), g.bottom);
  const __m256i y1 = _mm256_min_epi32(_mm256_max_epi32(cy1, g.top), g.bottom);
  const __m256i inX[2] = {_mm256_cmpeq_epi32(x0, cx), _mm256_cmpeq_epi32(x1, cx1)};
  const __m256i inY[2] = {_mm256_cmpeq_epi32(y0, cy), _mm256_cmpeq_epi32(y1, cy1)};
  const __m256i rows[2] = {_mm256_mullo_epi32(_mm256_sub_epi32(y0, g.originY), g.rowPixels),
                           _mm256_mullo_epi32(_mm256_sub_epi32(y1, g.originY), g.rowPixels)};
  const __m256i cols[2] = {_mm256_sub_epi32(x0, g.originX), _mm256_sub_epi32(x1, g.originX)};
  for (int t = 0; t < 4; ++t) {
    const int dx = t & 1, dy = t >> 1;
    const __m256i inside = _mm256_and_si256(inX[dx], inY[dy]);
    const __m256i index = _mm256_add_epi32(rows[dy], cols[dx]);
    taps[t] = EdgeTap(g, index, inside, valid);
  }
}

// Eight pixels at a time, plane by plane: the four taps of each pixel are gathered as
// whole 4-byte pixels, and each plane is taken out of them, weighted and stored. With
// kStream, o is 32-byte aligned and whole groups of eight bypass the cache; kScaled: the
// values are multiplied by the scale (a product with 1 is the value itself).
template <bool kEdge, bool kStream, bool kScaled>
VELM_TARGET_AVX2 void BilinearRGBA8Of(const WarpParams& params, const Gatherer& gatherer, int32_t y, int32_t x,
                                      int32_t count, uint8_t* o) {
  const WarpParams p = params;  // copies that the stores below cannot change
  const Gatherer g = gatherer;
  const float fy = static_cast<float>(y);
  const float left = static_cast<float>(p.regionLeft), right = static_cast<float>(p.regionRight - 2);
  const float top = static_cast<float>(p.regionTop), bottom = static_cast<float>(p.regionBottom - 2);
  const __m256 one = _mm256_set1_ps(1.0f), scale = _mm256_set1_ps(p.scale);
  const __m256i picks[4] = {PlanePick(0), PlanePick(1), PlanePick(2), PlanePick(3)};
  for (int32_t i = 0; i < count; i += 8) {
    const int32_t n = count - i < 8 ? count - i : 8;
    const __m256i valid = ValidLanes(n);
    const Positions pos = PositionsOf(p, x + i, fy);
    const __m256 ix = FloorLimited(pos.sx, left, right);
    const __m256 iy = FloorLimited(pos.sy, top, bottom);
    const __m256 tx = _mm256_sub_ps(pos.sx, ix), ty = _mm256_sub_ps(pos.sy, iy);
    const __m256 w11 = _mm256_mul_ps(tx, ty);
    const __m256 w00 = _mm256_mul_ps(_mm256_sub_ps(one, tx), _mm256_sub_ps(one, ty));
    const __m256 w10 = _mm256_mul_ps(_mm256_sub_ps(one, ty), tx);
    const __m256 w01 = _mm256_mul_ps(_mm256_sub_ps(one, tx), ty);
    __m256i taps[4];
    GatherTaps<kEdge>(g, _mm256_cvtps_epi32(ix), _mm256_cvtps_epi32(iy), valid, taps);
    const __m256i g00 = taps[0], g10 = taps[1], g01 = taps[2], g11 = taps[3];
    __m256 planes[4];
    for (int plane = 0; plane < 4; ++plane) {
      const __m256i pick = picks[plane];
      __m256 v = _mm256_add_ps(_mm256_mul_ps(Plane(g00, pick), w00), _mm256_mul_ps(Plane(g10, pick), w10));
      v = _mm256_add_ps(v, _mm256_mul_ps(Plane(g01, pick), w01));
      v = _mm256_add_ps(v, _mm256_mul_ps(Plane(g11, pick), w11));
      planes[plane] = kScaled ? _mm256_mul_ps(v, scale) : v;
    }
    if (kStream && n == 8) _mm256_stream_si256(reinterpret_cast<__m256i*>(o), RoundedPixels(planes));
    else StorePixels(RoundedPixels(planes), n, o);
    o += n * 4;
  }
}

template <bool kEdge, bool kStream = false>
VELM_TARGET_AVX2 void BilinearRGBA8(const WarpParams& p, const Gatherer& g, int32_t y, int32_t x, int32_t count,
                                    uint8_t* o) {
  if (p.scale != 1.0f) BilinearRGBA8Of<kEdge, kStream, true>(p, g, y, x, count, o);
  else BilinearRGBA8Of<kEdge, kStream, false>(p, g, y, x, count, o);
}

// The shortest run of pixels whose output is streamed past the cache.
constexpr int32_t kStreamedRun = 256;

// Whether pixel numbers of rows rows of stride samples fit the gathers' 32-bit indices.
bool GatherFits(int64_t stride, int64_t rows) { return stride % 4 == 0 && stride / 4 * (rows + 2) < INT32_MAX / 2; }

}  // namespace

VELM_TARGET_AVX2 void WarpRowBilinearRGBA8AVX2(const WarpParams& p, int32_t y, int32_t x, int32_t count, void* out) {
  if (!GatherFits(p.stride, static_cast<int64_t>(p.regionBottom) - p.originY)) {
    WarpRowBilinearRGBA8SSE41(p, y, x, count, out);
    return;
  }
  Gatherer g{};
  g.base = static_cast<const int*>(p.region);
  g.rowPixels = _mm256_set1_epi32(static_cast<int32_t>(p.stride / 4));
  g.originX = _mm256_set1_epi32(p.originX);
  g.originY = _mm256_set1_epi32(p.originY);
  // The pixel below is about (b, d) source pixels on; its lower taps one row further.
  const float limit = 1048576.0f;
  const int64_t downRows = lrintf(std::fmin(std::fmax(p.d, -limit), limit)) + 1;
  const int64_t acrossColumns = lrintf(std::fmin(std::fmax(p.b, -limit), limit));
  g.below = downRows * p.stride + acrossColumns * 4;
  uint8_t* o = static_cast<uint8_t*>(out);
  // A long run's output is written past the cache, from its first 32-byte boundary on.
  if (count >= kStreamedRun && reinterpret_cast<uintptr_t>(o) % 4 == 0) {
    const int32_t head = static_cast<int32_t>((32 - reinterpret_cast<uintptr_t>(o) % 32) % 32 / 4);
    BilinearRGBA8<false>(p, g, y, x, head, o);
    BilinearRGBA8<false, true>(p, g, y, x + head, count - head, o + head * 4);
    _mm_sfence();
    return;
  }
  BilinearRGBA8<false>(p, g, y, x, count, o);
}

// The gatherer over the image with its edge mode.
VELM_TARGET_AVX2 static Gatherer EdgeGatherer(const WarpEdge& e) {
  Gatherer g{};
  g.base = reinterpret_cast<const int*>(e.image);
  g.rowPixels = _mm256_set1_epi32(static_cast<int32_t>(e.rowBytes / 4));
  g.originX = _mm256_set1_epi32(e.bounds.x);
  g.originY = _mm256_set1_epi32(e.bounds.y);
  g.edge = true;
  g.left = _mm256_set1_epi32(e.bounds.x);
  g.top = _mm256_set1_epi32(e.bounds.y);
  g.right = _mm256_set1_epi32(e.bounds.x + e.bounds.width - 1);
  g.bottom = _mm256_set1_epi32(e.bounds.y + e.bounds.height - 1);
  g.hasFill = e.fill != nullptr;
  if (g.hasFill) {
    int32_t fill;
    __builtin_memcpy(&fill, e.fill, 4);
    g.fill = _mm256_set1_epi32(fill);
  }
  const uint32_t keep = e.allPlanes || e.colourPlanes >= 4 ? 0xFFFFFFFFu : (1u << (8 * e.colourPlanes)) - 1u;
  g.keep = _mm256_set1_epi32(static_cast<int32_t>(keep));
  return g;
}

static bool EdgeGathers(const WarpEdge& e) {
  return e.bounds.width > 0 && e.bounds.height > 0 && GatherFits(e.rowBytes, e.bounds.height);
}

VELM_TARGET_AVX2 void WarpEdgeRowBilinearRGBA8AVX2(const WarpParams& p, const WarpEdge& e, int32_t y, int32_t x,
                                                   int32_t count, void* out) {
  if (!EdgeGathers(e)) {
    WarpEdgeRowKernel(kVelmBlitModeBilinear, WarpSampleType::kUInt8, WarpSampleType::kUInt8)(p, e, y, x, count, out);
    return;
  }
  BilinearRGBA8<true>(p, EdgeGatherer(e), y, x, count, static_cast<uint8_t*>(out));
}

// Bicubic through the edge mode: eight pixels at a time, plane by plane, each of the 16
// taps gathered as whole 4-byte pixels.
VELM_TARGET_AVX2 void WarpEdgeRowBicubicRGBA8AVX2(const WarpParams& p, const WarpEdge& e, int32_t y, int32_t x,
                                                  int32_t count, void* out) {
  if (!EdgeGathers(e)) {
    WarpEdgeRowKernel(kVelmBlitModeBicubic, WarpSampleType::kUInt8, WarpSampleType::kUInt8)(p, e, y, x, count, out);
    return;
  }
  const Gatherer g = EdgeGatherer(e);
  uint8_t* o = static_cast<uint8_t*>(out);
  const float fy = static_cast<float>(y);
  const float left = static_cast<float>(p.boxLeft), right = static_cast<float>(p.boxRight - 1);
  const float top = static_cast<float>(p.boxTop), bottom = static_cast<float>(p.boxBottom - 1);
  const __m256 scale = _mm256_set1_ps(p.scale);
  const bool scaled = p.scale != 1.0f;
  const __m256i picks[4] = {PlanePick(0), PlanePick(1), PlanePick(2), PlanePick(3)};
  for (int32_t i = 0; i < count; i += 8) {
    const int32_t n = count - i < 8 ? count - i : 8;
    const __m256i valid = ValidLanes(n);
    const Positions pos = PositionsOf(p, x + i, fy);
    const __m256 ix = FloorLimited(pos.sx, left, right);
    const __m256 iy = FloorLimited(pos.sy, top, bottom);
    __m256 wx[4], wy[4];
    CubicWeights8(_mm256_sub_ps(pos.sx, ix), wx);
    CubicWeights8(_mm256_sub_ps(pos.sy, iy), wy);
    const __m256i cx = _mm256_cvtps_epi32(ix), cy = _mm256_cvtps_epi32(iy);
    __m256i cols[4], inX[4], rows[4], inY[4];
    for (int t = 0; t < 4; ++t) {
      const __m256i tx = _mm256_add_epi32(cx, _mm256_set1_epi32(t - 1));
      const __m256i ty = _mm256_add_epi32(cy, _mm256_set1_epi32(t - 1));
      const __m256i xc = _mm256_min_epi32(_mm256_max_epi32(tx, g.left), g.right);
      const __m256i yc = _mm256_min_epi32(_mm256_max_epi32(ty, g.top), g.bottom);
      inX[t] = _mm256_cmpeq_epi32(xc, tx);
      inY[t] = _mm256_cmpeq_epi32(yc, ty);
      cols[t] = _mm256_sub_epi32(xc, g.originX);
      rows[t] = _mm256_mullo_epi32(_mm256_sub_epi32(yc, g.originY), g.rowPixels);
    }
    __m256i taps[4][4];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) {
        const __m256i inside = _mm256_and_si256(inX[c], inY[r]);
        const __m256i index = _mm256_add_epi32(rows[r], cols[c]);
        taps[r][c] = EdgeTap(g, index, inside, valid);
      }
    __m256 planes[4];
    for (int plane = 0; plane < 4; ++plane) {
      const __m256i pick = picks[plane];
      __m256 v = _mm256_setzero_ps();
      for (int r = 0; r < 4; ++r) {
        __m256 sum = _mm256_add_ps(_mm256_mul_ps(Plane(taps[r][0], pick), wx[0]), _mm256_mul_ps(Plane(taps[r][1], pick), wx[1]));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(Plane(taps[r][2], pick), wx[2]));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(Plane(taps[r][3], pick), wx[3]));
        v = _mm256_add_ps(v, _mm256_mul_ps(sum, wy[r]));
      }
      planes[plane] = scaled ? _mm256_mul_ps(v, scale) : v;
    }
    StorePixels(RoundedPixels(planes), n, o);
    o += n * 4;
  }
}

VELM_TARGET_AVX2 void WarpRowBicubicRGBA8AVX2(const WarpParams& p, int32_t y, int32_t x, int32_t count, void* out) {
  const uint8_t* region = static_cast<const uint8_t*>(p.region);
  uint8_t* o = static_cast<uint8_t*>(out);
  const float fy = static_cast<float>(y);
  const float left = static_cast<float>(p.boxLeft), right = static_cast<float>(p.boxRight - 1);
  const float top = static_cast<float>(p.boxTop), bottom = static_cast<float>(p.boxBottom - 1);
  const __m256 scale = _mm256_set1_ps(p.scale);
  int64_t offsets[8];
  for (int32_t i = 0; i < count; i += 8) {
    const Positions pos = PositionsOf(p, x + i, fy);
    const __m256 ix = FloorLimited(pos.sx, left, right);
    const __m256 iy = FloorLimited(pos.sy, top, bottom);
    __m256 wx[4], wy[4];
    CubicWeights8(_mm256_sub_ps(pos.sx, ix), wx);
    CubicWeights8(_mm256_sub_ps(pos.sy, iy), wy);
    Offsets(p, ix, iy, 1, 1, offsets);
    const int32_t n = count - i < 8 ? count - i : 8;
    for (int32_t k = 0; k < n; k += 2) {
      const bool both = k + 1 < n;
      const uint8_t* a = region + offsets[k];
      const uint8_t* b = both ? region + offsets[k + 1] : a;
      const __m256 w0 = Pair(wx[0], k), w1 = Pair(wx[1], k), w2 = Pair(wx[2], k), w3 = Pair(wx[3], k);
      __m256 v = _mm256_setzero_ps();
      for (int r = 0; r < 4; ++r, a += p.stride, b += p.stride) {
        __m256 sum = _mm256_add_ps(_mm256_mul_ps(Load2x4(a, b), w0), _mm256_mul_ps(Load2x4(a + 4, b + 4), w1));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(Load2x4(a + 8, b + 8), w2));
        sum = _mm256_add_ps(sum, _mm256_mul_ps(Load2x4(a + 12, b + 12), w3));
        v = _mm256_add_ps(v, _mm256_mul_ps(sum, Pair(wy[r], k)));
      }
      Store2x4(_mm256_mul_ps(v, scale), o, both);
      o += both ? 8 : 4;
    }
  }
}
