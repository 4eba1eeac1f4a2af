#include "WarpKernels.h"

#include <math.h>

namespace {

template <class T>
struct Sample;
template <>
struct Sample<uint8_t> {
  static constexpr WarpSampleType kType = WarpSampleType::kUInt8;
  static constexpr float kMax = 255.0f;
  static constexpr bool kInteger = true;
};
template <>
struct Sample<uint16_t> {
  static constexpr WarpSampleType kType = WarpSampleType::kUInt16;
  static constexpr float kMax = 65535.0f;
  static constexpr bool kInteger = true;
};
template <>
struct Sample<float> {
  static constexpr WarpSampleType kType = WarpSampleType::kFloat;
  static constexpr float kMax = 1.0f;
  static constexpr bool kInteger = false;
};

// A value in destination units stored as a sample of D.
template <class D, bool kLimit>
inline D Store(float v) {
  if constexpr (Sample<D>::kInteger) {
    v = v > 0.0f ? v : 0.0f;  // NaN too
    v = v < Sample<D>::kMax ? v : Sample<D>::kMax;
    return static_cast<D>(roundf(v));
  } else if constexpr (kLimit) {
    v = v > 0.0f ? v : 0.0f;
    return v < 1.0f ? v : 1.0f;
  } else {
    return v;
  }
}

// The source position of destination pixel (x, y).
struct Position {
  float sx, sy;
};

inline Position PositionOf(const WarpParams& p, int32_t x, float fy) {
  const float fx = static_cast<float>(x);
  return {(p.a * fx + p.b * fy) + p.offX, (p.c * fx + p.d * fy) + p.offY};
}

inline float Limit(float v, float lo, float hi) {
  v = v < lo ? lo : v;
  return v > hi ? hi : v;
}

// Pixels of the region in memory (origin, stride and planes of the parameters).
template <class S>
struct RegionPixels {
  explicit RegionPixels(const WarpParams& p)
      : region(static_cast<const S*>(p.region)), stride(p.stride), originX(p.originX), originY(p.originY),
        planes(p.planes) {}
  const S* At(int64_t x, int64_t y, int) const { return region + (y - originY) * stride + (x - originX) * planes; }

  const S* region;
  int64_t stride;
  int64_t originX, originY, planes;
};

// Pixels of the source image, with the edge mode's pixels outside it: the fill pixel, or
// the nearest edge pixel (its alpha samples cleared unless all planes are kept). Each tap
// of a pixel has its own slot for the pixel made up for it.
template <class S>
struct EdgePixels {
  EdgePixels(const WarpParams& p, const WarpEdge& e) : edge(e), planes(p.planes) {}
  const S* At(int64_t x, int64_t y, int slot) const {
    const _VelmRect& b = edge.bounds;
    const bool inside = x >= b.x && x < static_cast<int64_t>(b.x) + b.width && y >= b.y &&
                        y < static_cast<int64_t>(b.y) + b.height;
    if (!inside && edge.fill != nullptr) return static_cast<const S*>(edge.fill);
    const int64_t cx = x < b.x ? b.x : x >= static_cast<int64_t>(b.x) + b.width ? b.x + b.width - 1 : x;
    const int64_t cy = y < b.y ? b.y : y >= static_cast<int64_t>(b.y) + b.height ? b.y + b.height - 1 : y;
    const S* pixel = reinterpret_cast<const S*>(edge.image + (cy - b.y) * edge.rowBytes) + (cx - b.x) * planes;
    if (inside || edge.allPlanes) return pixel;
    S* made = scratch[slot];
    for (int k = 0; k < planes; ++k) made[k] = k < edge.colourPlanes ? pixel[k] : S(0);
    return made;
  }

  const WarpEdge& edge;
  int planes;
  mutable S scratch[16][6];
};

// The loop over a row's pixels: sample(sx, sy, o) writes the planes of the pixel at o from
// its source position; an output with a plane more gets an opaque alpha.
template <class D, class SamplePixel>
inline void ForEachPixel(const WarpParams& p, int32_t y, int32_t x, int32_t count, void* out,
                         const SamplePixel& sample) {
  D* o = static_cast<D*>(out);
  const float fy = static_cast<float>(y);
  for (int32_t i = 0; i < count; ++i) {
    const auto [sx, sy] = PositionOf(p, x + i, fy);
    sample(sx, sy, o);
    if (p.outPlanes > p.planes) o[p.planes] = static_cast<D>(Sample<D>::kMax);
    o += p.outPlanes;
  }
}

template <class S, class D, class Pixels>
void NearestRowOf(const WarpParams& p, const Pixels& pixels, int32_t y, int32_t x, int32_t count, void* out) {
  const float left = static_cast<float>(p.boxLeft), right = static_cast<float>(p.boxRight - 1);
  const float top = static_cast<float>(p.boxTop), bottom = static_cast<float>(p.boxBottom - 1);
  ForEachPixel<D>(p, y, x, count, out, [&](float sx, float sy, D* o) {
    const int64_t ix = static_cast<int64_t>(Limit(roundf(sx), left, right));
    const int64_t iy = static_cast<int64_t>(Limit(roundf(sy), top, bottom));
    const S* s = pixels.At(ix, iy, 0);
    for (int32_t k = 0; k < p.planes; ++k) {
      if constexpr (Sample<S>::kType == Sample<D>::kType) {
        o[k] = s[k];
      } else {
        o[k] = Store<D, false>(static_cast<float>(s[k]) * p.scale);
      }
    }
  });
}

template <class S, class D, class Pixels>
void BilinearRowOf(const WarpParams& p, const Pixels& pixels, int32_t y, int32_t x, int32_t count, void* out) {
  const float left = static_cast<float>(p.regionLeft), right = static_cast<float>(p.regionRight - 2);
  const float top = static_cast<float>(p.regionTop), bottom = static_cast<float>(p.regionBottom - 2);
  ForEachPixel<D>(p, y, x, count, out, [&](float sx, float sy, D* o) {
    const float ixf = Limit(floorf(sx), left, right);
    const float iyf = Limit(floorf(sy), top, bottom);
    const float tx = sx - ixf, ty = sy - iyf;
    const float w11 = tx * ty;
    const float w00 = (1.0f - tx) * (1.0f - ty);
    const float w10 = (1.0f - ty) * tx;
    const float w01 = (1.0f - tx) * ty;
    const int64_t ix = static_cast<int64_t>(ixf), iy = static_cast<int64_t>(iyf);
    const S* s00 = pixels.At(ix, iy, 0);
    const S* s10 = pixels.At(ix + 1, iy, 1);
    const S* s01 = pixels.At(ix, iy + 1, 2);
    const S* s11 = pixels.At(ix + 1, iy + 1, 3);
    for (int32_t k = 0; k < p.planes; ++k) {
      const float v = ((static_cast<float>(s00[k]) * w00 + static_cast<float>(s10[k]) * w10) +
                       static_cast<float>(s01[k]) * w01) +
                      static_cast<float>(s11[k]) * w11;
      o[k] = Store<D, false>(v * p.scale);
    }
  });
}

inline void CubicWeights(float t, float w[4]) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  for (int j = 0; j < 4; ++j)
    w[j] = ((kWarpCubicBasis[0][j] + t * kWarpCubicBasis[1][j]) + t2 * kWarpCubicBasis[2][j]) +
           t3 * kWarpCubicBasis[3][j];
}

template <class S, class D, class Pixels>
void BicubicRowOf(const WarpParams& p, const Pixels& pixels, int32_t y, int32_t x, int32_t count, void* out) {
  const float left = static_cast<float>(p.boxLeft), right = static_cast<float>(p.boxRight - 1);
  const float top = static_cast<float>(p.boxTop), bottom = static_cast<float>(p.boxBottom - 1);
  ForEachPixel<D>(p, y, x, count, out, [&](float sx, float sy, D* o) {
    const float ixf = Limit(floorf(sx), left, right);
    const float iyf = Limit(floorf(sy), top, bottom);
    float wx[4], wy[4];
    CubicWeights(sx - ixf, wx);
    CubicWeights(sy - iyf, wy);
    const int64_t ix = static_cast<int64_t>(ixf), iy = static_cast<int64_t>(iyf);
    const S* taps[4][4];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) taps[r][c] = pixels.At(ix - 1 + c, iy - 1 + r, r * 4 + c);
    for (int32_t k = 0; k < p.planes; ++k) {
      float v = 0.0f;
      for (int r = 0; r < 4; ++r) {
        const float rowSum = ((static_cast<float>(taps[r][0][k]) * wx[0] + static_cast<float>(taps[r][1][k]) * wx[1]) +
                              static_cast<float>(taps[r][2][k]) * wx[2]) +
                             static_cast<float>(taps[r][3][k]) * wx[3];
        v = v + rowSum * wy[r];
      }
      o[k] = Store<D, true>(v * p.scale);
    }
  });
}

// The loops over the region, and over the image with its edge mode.
template <class S, class D>
void NearestRow(const WarpParams& p, int32_t y, int32_t x, int32_t count, void* out) {
  NearestRowOf<S, D>(p, RegionPixels<S>(p), y, x, count, out);
}
template <class S, class D>
void BilinearRow(const WarpParams& p, int32_t y, int32_t x, int32_t count, void* out) {
  BilinearRowOf<S, D>(p, RegionPixels<S>(p), y, x, count, out);
}
template <class S, class D>
void BicubicRow(const WarpParams& p, int32_t y, int32_t x, int32_t count, void* out) {
  BicubicRowOf<S, D>(p, RegionPixels<S>(p), y, x, count, out);
}
template <class S, class D>
void NearestEdgeRow(const WarpParams& p, const WarpEdge& e, int32_t y, int32_t x, int32_t count, void* out) {
  NearestRowOf<S, D>(p, EdgePixels<S>(p, e), y, x, count, out);
}
template <class S, class D>
void BilinearEdgeRow(const WarpParams& p, const WarpEdge& e, int32_t y, int32_t x, int32_t count, void* out) {
  BilinearRowOf<S, D>(p, EdgePixels<S>(p, e), y, x, count, out);
}
template <class S, class D>
void BicubicEdgeRow(const WarpParams& p, const WarpEdge& e, int32_t y, int32_t x, int32_t count, void* out) {
  BicubicRowOf<S, D>(p, EdgePixels<S>(p, e), y, x, count, out);
}

template <template <class, class> class Row>
constexpr WarpRowFn kRows[3][3] = {
    {Row<uint8_t, uint8_t>::Fn, Row<uint8_t, uint16_t>::Fn, Row<uint8_t, float>::Fn},
    {Row<uint16_t, uint8_t>::Fn, Row<uint16_t, uint16_t>::Fn, Row<uint16_t, float>::Fn},
    {Row<float, uint8_t>::Fn, Row<float, uint16_t>::Fn, Row<float, float>::Fn},
};

template <template <class, class> class Row>
constexpr WarpEdgeRowFn kEdgeRows[3][3] = {
    {Row<uint8_t, uint8_t>::Edge, Row<uint8_t, uint16_t>::Edge, Row<uint8_t, float>::Edge},
    {Row<uint16_t, uint8_t>::Edge, Row<uint16_t, uint16_t>::Edge, Row<uint16_t, float>::Edge},
    {Row<float, uint8_t>::Edge, Row<float, uint16_t>::Edge, Row<float, float>::Edge},
};

template <class S, class D>
struct Nearest {
  static constexpr WarpRowFn Fn = NearestRow<S, D>;
  static constexpr WarpEdgeRowFn Edge = NearestEdgeRow<S, D>;
};
template <class S, class D>
struct Bilinear {
  static constexpr WarpRowFn Fn = BilinearRow<S, D>;
  static constexpr WarpEdgeRowFn Edge = BilinearEdgeRow<S, D>;
};
template <class S, class D>
struct Bicubic {
  static constexpr WarpRowFn Fn = BicubicRow<S, D>;
  static constexpr WarpEdgeRowFn Edge = BicubicEdgeRow<S, D>;
};

// The loop of the method among the three, or null for another method.
template <class Fn>
Fn ByMethod(VelmBlitMode method, Fn nearest, Fn bilinear, Fn bicubic) {
  switch (method) {
    case kVelmBlitModeNearest: return nearest;
    case kVelmBlitModeBilinear: return bilinear;
    case kVelmBlitModeBicubic: return bicubic;
    default: return nullptr;
  }
}

WarpRowFn VectorRow(BlitKernelLevel level, VelmBlitMode method, WarpSampleType source, WarpSampleType destination,
                    int32_t planes, int32_t outPlanes) {
  if (source != WarpSampleType::kUInt8 || destination != WarpSampleType::kUInt8 || planes != 4 || outPlanes != 4)
    return nullptr;
  const bool bilinear = method == kVelmBlitModeBilinear;
  if (!bilinear && method != kVelmBlitModeBicubic) return nullptr;
  switch (level) {
    case BlitKernelLevel::kScalar:
      return nullptr;
    case BlitKernelLevel::kSSE41:
      return bilinear ? WarpRowBilinearRGBA8SSE41 : WarpRowBicubicRGBA8SSE41;
    case BlitKernelLevel::kAVX2:
    case BlitKernelLevel::kAVX512:
      return bilinear ? WarpRowBilinearRGBA8AVX2 : WarpRowBicubicRGBA8AVX2;
  }
  return nullptr;
}

}  // namespace

WarpRowFn WarpRowKernel(BlitKernelLevel level, VelmBlitMode method, WarpSampleType source,
                        WarpSampleType destination, int32_t planes, int32_t outPlanes) {
  if (WarpRowFn vector = VectorRow(level, method, source, destination, planes, outPlanes)) return vector;
  const int s = static_cast<int>(source), d = static_cast<int>(destination);
  return ByMethod(method, kRows<Nearest>[s][d], kRows<Bilinear>[s][d], kRows<Bicubic>[s][d]);
}

bool WarpRowKernelIsVector(BlitKernelLevel level, VelmBlitMode method, WarpSampleType source,
                           WarpSampleType destination, int32_t planes, int32_t outPlanes) {
  return VectorRow(level, method, source, destination, planes, outPlanes) != nullptr;
}

WarpEdgeRowFn WarpEdgeRowKernel(VelmBlitMode method, WarpSampleType source, WarpSampleType destination) {
  const int s = static_cast<int>(source), d = static_cast<int>(destination);
  return ByMethod(method, kEdgeRows<Nearest>[s][d], kEdgeRows<Bilinear>[s][d], kEdgeRows<Bicubic>[s][d]);
}

WarpEdgeRowFn WarpEdgeRowVectorKernel(BlitKernelLevel level, VelmBlitMode method, WarpSampleType source,
                                      WarpSampleType destination, int32_t planes, int32_t outPlanes) {
  const bool avx2 = level == BlitKernelLevel::kAVX2 || level == BlitKernelLevel::kAVX512;
  if (!avx2 || source != WarpSampleType::kUInt8 || destination != WarpSampleType::kUInt8 || planes != 4 ||
      outPlanes != 4)
    return nullptr;
  return ByMethod<WarpEdgeRowFn>(method, nullptr, WarpEdgeRowBilinearRGBA8AVX2, WarpEdgeRowBicubicRGBA8AVX2);
}

bool WarpTapsInside(const WarpParams& p, VelmBlitMode method, int32_t x, int32_t y, const _VelmRect& inside) {
  const auto [sx, sy] = PositionOf(p, x, static_cast<float>(y));
  float ix, iy;
  int before = 0, after = 0;
  if (method == kVelmBlitModeNearest) {
    ix = Limit(roundf(sx), static_cast<float>(p.boxLeft), static_cast<float>(p.boxRight - 1));
    iy = Limit(roundf(sy), static_cast<float>(p.boxTop), static_cast<float>(p.boxBottom - 1));
  } else if (method == kVelmBlitModeBilinear) {
    ix = Limit(floorf(sx), static_cast<float>(p.regionLeft), static_cast<float>(p.regionRight - 2));
    iy = Limit(floorf(sy), static_cast<float>(p.regionTop), static_cast<float>(p.regionBottom - 2));
    after = 1;
  } else {
    ix = Limit(floorf(sx), static_cast<float>(p.boxLeft), static_cast<float>(p.boxRight - 1));
    iy = Limit(floorf(sy), static_cast<float>(p.boxTop), static_cast<float>(p.boxBottom - 1));
    before = 1;
    after = 2;
  }
  const double left = static_cast<double>(ix) - before, right = static_cast<double>(ix) + after;
  const double top = static_cast<double>(iy) - before, bottom = static_cast<double>(iy) + after;
  return left >= inside.x && right < static_cast<double>(inside.x) + inside.width && top >= inside.y &&
         bottom < static_cast<double>(inside.y) + inside.height;
}

float WarpScale(WarpSampleType source, WarpSampleType destination) {
  static constexpr float kScales[3][3] = {
      {1.0f, 257.0f, 1.0f / 255.0f},
      {1.0f / 257.0f, 1.0f, 1.0f / 65535.0f},
      {255.0f, 65535.0f, 1.0f},
  };
  return kScales[static_cast<int>(source)][static_cast<int>(destination)];
}
