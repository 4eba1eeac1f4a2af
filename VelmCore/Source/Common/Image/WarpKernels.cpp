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

inline float Limit(float v, float lo, float hi) {
  v = v < lo ? lo : v;
  return v > hi ? hi : v;
}

template <class S, class D>
void NearestRow(const WarpParams& p, int32_t y, int32_t x, int32_t count, void* out) {
  const S* region = static_cast<const S*>(p.region);
  D* o = static_cast<D*>(out);
  const float fy = static_cast<float>(y);
  const float left = static_cast<float>(p.boxLeft), right = static_cast<float>(p.boxRight - 1);
  const float top = static_cast<float>(p.boxTop), bottom = static_cast<float>(p.boxBottom - 1);
  for (int32_t i = 0; i < count; ++i) {
    const float fx = static_cast<float>(x + i);
    const float sx = (p.a * fx + p.b * fy) + p.offX;
    const float sy = (p.c * fx + p.d * fy) + p.offY;
    const int64_t ix = static_cast<int64_t>(Limit(roundf(sx), left, right));
    const int64_t iy = static_cast<int64_t>(Limit(roundf(sy), top, bottom));
    const S* s = region + (iy - p.regionTop) * p.stride + (ix - p.regionLeft) * p.planes;
    for (int32_t k = 0; k < p.planes; ++k) {
      if constexpr (Sample<S>::kType == Sample<D>::kType) {
        o[k] = s[k];
      } else {
        o[k] = Store<D, false>(static_cast<float>(s[k]) * p.scale);
      }
    }
    if (p.outPlanes > p.planes) o[p.planes] = static_cast<D>(Sample<D>::kMax);
    o += p.outPlanes;
  }
}

template <class S, class D>
void BilinearRow(const WarpParams& p, int32_t y, int32_t x, int32_t count, void* out) {
  const S* region = static_cast<const S*>(p.region);
  D* o = static_cast<D*>(out);
  const float fy = static_cast<float>(y);
  const float left = static_cast<float>(p.regionLeft), right = static_cast<float>(p.regionRight - 2);
  const float top = static_cast<float>(p.regionTop), bottom = static_cast<float>(p.regionBottom - 2);
  const int64_t pixel = p.planes;
  for (int32_t i = 0; i < count; ++i) {
    const float fx = static_cast<float>(x + i);
    const float sx = (p.a * fx + p.b * fy) + p.offX;
    const float sy = (p.c * fx + p.d * fy) + p.offY;
    const float ixf = Limit(floorf(sx), left, right);
    const float iyf = Limit(floorf(sy), top, bottom);
    const float tx = sx - ixf, ty = sy - iyf;
    const float w11 = tx * ty;
    const float w00 = (1.0f - tx) * (1.0f - ty);
    const float w10 = (1.0f - ty) * tx;
    const float w01 = (1.0f - tx) * ty;
    const S* s00 = region + (static_cast<int64_t>(iyf) - p.regionTop) * p.stride +
                   (static_cast<int64_t>(ixf) - p.regionLeft) * pixel;
    const S* s01 = s00 + p.stride;
    for (int32_t k = 0; k < p.planes; ++k) {
      const float v = ((static_cast<float>(s00[k]) * w00 + static_cast<float>(s00[k + pixel]) * w10) +
                       static_cast<float>(s01[k]) * w01) +
                      static_cast<float>(s01[k + pixel]) * w11;
      o[k] = Store<D, false>(v * p.scale);
    }
    if (p.outPlanes > p.planes) o[p.planes] = static_cast<D>(Sample<D>::kMax);
    o += p.outPlanes;
  }
}

inline void CubicWeights(float t, float w[4]) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  for (int j = 0; j < 4; ++j)
    w[j] = ((kWarpCubicBasis[0][j] + t * kWarpCubicBasis[1][j]) + t2 * kWarpCubicBasis[2][j]) +
           t3 * kWarpCubicBasis[3][j];
}

template <class S, class D>
void BicubicRow(const WarpParams& p, int32_t y, int32_t x, int32_t count, void* out) {
  const S* region = static_cast<const S*>(p.region);
  D* o = static_cast<D*>(out);
  const float fy = static_cast<float>(y);
  const float left = static_cast<float>(p.boxLeft), right = static_cast<float>(p.boxRight - 1);
  const float top = static_cast<float>(p.boxTop), bottom = static_cast<float>(p.boxBottom - 1);
  const int64_t pixel = p.planes;
  for (int32_t i = 0; i < count; ++i) {
    const float fx = static_cast<float>(x + i);
    const float sx = (p.a * fx + p.b * fy) + p.offX;
    const float sy = (p.c * fx + p.d * fy) + p.offY;
    const float ixf = Limit(floorf(sx), left, right);
    const float iyf = Limit(floorf(sy), top, bottom);
    float wx[4], wy[4];
    CubicWeights(sx - ixf, wx);
    CubicWeights(sy - iyf, wy);
    const S* first = region + (static_cast<int64_t>(iyf) - 1 - p.regionTop) * p.stride +
                     (static_cast<int64_t>(ixf) - 1 - p.regionLeft) * pixel;
    for (int32_t k = 0; k < p.planes; ++k) {
      float v = 0.0f;
      for (int r = 0; r < 4; ++r) {
        const S* s = first + r * p.stride + k;
        const float rowSum = ((static_cast<float>(s[0]) * wx[0] + static_cast<float>(s[pixel]) * wx[1]) +
                              static_cast<float>(s[2 * pixel]) * wx[2]) +
                             static_cast<float>(s[3 * pixel]) * wx[3];
        v = v + rowSum * wy[r];
      }
      o[k] = Store<D, true>(v * p.scale);
    }
    if (p.outPlanes > p.planes) o[p.planes] = static_cast<D>(Sample<D>::kMax);
    o += p.outPlanes;
  }
}

template <template <class, class> class Row>
constexpr WarpRowFn kRows[3][3] = {
    {Row<uint8_t, uint8_t>::Fn, Row<uint8_t, uint16_t>::Fn, Row<uint8_t, float>::Fn},
    {Row<uint16_t, uint8_t>::Fn, Row<uint16_t, uint16_t>::Fn, Row<uint16_t, float>::Fn},
    {Row<float, uint8_t>::Fn, Row<float, uint16_t>::Fn, Row<float, float>::Fn},
};

template <class S, class D>
struct Nearest {
  static constexpr WarpRowFn Fn = NearestRow<S, D>;
};
template <class S, class D>
struct Bilinear {
  static constexpr WarpRowFn Fn = BilinearRow<S, D>;
};
template <class S, class D>
struct Bicubic {
  static constexpr WarpRowFn Fn = BicubicRow<S, D>;
};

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
  switch (method) {
    case kVelmBlitModeNearest:
      return kRows<Nearest>[s][d];
    case kVelmBlitModeBilinear:
      return kRows<Bilinear>[s][d];
    case kVelmBlitModeBicubic:
      return kRows<Bicubic>[s][d];
    default:
      return nullptr;
  }
}

bool WarpRowKernelIsVector(BlitKernelLevel level, VelmBlitMode method, WarpSampleType source,
                           WarpSampleType destination, int32_t planes, int32_t outPlanes) {
  return VectorRow(level, method, source, destination, planes, outPlanes) != nullptr;
}

float WarpScale(WarpSampleType source, WarpSampleType destination) {
  static constexpr float kScales[3][3] = {
      {1.0f, 257.0f, 1.0f / 255.0f},
      {1.0f / 257.0f, 1.0f, 1.0f / 65535.0f},
      {255.0f, 65535.0f, 1.0f},
  };
  return kScales[static_cast<int>(source)][static_cast<int>(destination)];
}
