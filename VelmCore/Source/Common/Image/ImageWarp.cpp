#include "ImageWarp.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "VelmImage.h"
#include "VelmImageAccess.h"
#include "VelmRect.h"
#include "WarpKernels.h"

namespace {

constexpr VelmErrorStatus kErrNoMemory = -108;
constexpr VelmErrorStatus kErrUnsupportedSample = 1020;
constexpr VelmErrorStatus kErrInternal = 1001;
constexpr int kMaxPlanes = 6;
constexpr float kGeometryLimit = 1073741824.0f;  // 2^30

bool SampleTypeOf(int depth, WarpSampleType& type) {
  switch (depth) {
    case 8: type = WarpSampleType::kUInt8; return true;
    case 16: type = WarpSampleType::kUInt16; return true;
    case 32: type = WarpSampleType::kFloat; return true;
    default: return false;
  }
}

bool Finite(const VelmAffineTransform& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.tx) && std::isfinite(t.ty);
}

// The linear part is the identity within 1/200.
bool LinearPartIsIdentity(const VelmAffineTransform& t) {
  return std::round(t.a * 100.0f) == 100.0f && std::round(t.b * 100.0f) == 0.0f &&
         std::round(t.c * 100.0f) == 0.0f && std::round(t.d * 100.0f) == 100.0f;
}

// Six samples of the source's type, transparent: the colour planes from the edge values.
struct FillPixel {
  union {
    uint8_t u8[kMaxPlanes];
    uint16_t u16[kMaxPlanes];
    float f[kMaxPlanes];
  };
  FillPixel() { std::memset(f, 0, sizeof(f)); }

  void Set(WarpSampleType type, const float* edge, int colourPlanes) {
    for (int i = 0; i < colourPlanes; ++i) {
      float e = edge[i];
      if (type == WarpSampleType::kFloat) {
        f[i] = e;
        continue;
      }
      e = e > 0.0f ? e : 0.0f;  // NaN too
      e = e < 1.0f ? e : 1.0f;
      if (type == WarpSampleType::kUInt8) u8[i] = static_cast<uint8_t>(std::round(e * 255.0f));
      else u16[i] = static_cast<uint16_t>(std::round(e * 65535.0f));
    }
  }
};

bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

VelmErrorStatus ImageWarp::CopyImage(__VelmImage* source, __VelmImage* destination, _VelmRect sourceRect,
                                     _VelmRect destinationRect) {
  try {
    const int64_t stride = VelmImageGetColBytes(destination) * static_cast<int64_t>(destinationRect.width);
    std::vector<uint8_t> buffer(static_cast<size_t>(stride * destinationRect.height));
    VELM_TRY(VelmImageRead2(source, sourceRect, 0, -1, buffer.data(), static_cast<int>(stride), 0));
    VELM_TRY(VelmImageWrite2(destination, destinationRect, 0, -1, buffer.data(), static_cast<int>(stride), 0));
    return kVelmNoErr;
  } catch (const std::bad_alloc&) {
    return kErrNoMemory;
  } catch (...) {
    return kErrInternal;
  }
}

VelmErrorStatus ImageWarp::TransformImage(__VelmImage* source, __VelmImage* destination, _VelmRect rect,
                                          const float* edge, const float* replicating, VelmBlitMode method,
                                          VelmAffineTransform transform) {
  WarpSampleType sourceType, destinationType;
  if (!SampleTypeOf(VelmImageGetDepth(source), sourceType) ||
      !SampleTypeOf(VelmImageGetDepth(destination), destinationType))
    return kErrUnsupportedSample;
  if (rect.width <= 0 || rect.height <= 0) return kVelmNoErr;
  const VelmAffineTransform inv = VelmAffineTransformInvert(transform);
  if (!Finite(inv)) return VELM_TRAIL(kVelmErrBadParameter);
  const int planes = VelmImageGetNumPlanes(source);
  const int outPlanes = VelmImageGetNumPlanes(destination);
  if (planes < 1 || planes > kMaxPlanes || (outPlanes != planes && outPlanes != planes + 1))
    return VELM_TRAIL(kVelmErrBadParameter);

  // The box of the source that the rectangle maps back to, within 32-bit geometry.
  const _VelmRectF boxF = VelmAffineTransformTransformRectF(
      _VelmRectF{static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                 static_cast<float>(rect.height)},
      inv);
  if (!(std::fabs(boxF.x) < kGeometryLimit && std::fabs(boxF.y) < kGeometryLimit &&
        std::fabs(boxF.x + boxF.width) < kGeometryLimit && std::fabs(boxF.y + boxF.height) < kGeometryLimit))
    return VELM_TRAIL(kVelmErrBadParameter);
  _VelmRect box = VelmAffineTransformTransformRect(rect, inv);

  // Copy shortcut: a move by whole pixels within the source.
  const _VelmRect sourceBounds = VelmImageGetBounds(source);
  if (sourceType == destinationType && planes == outPlanes && LinearPartIsIdentity(inv) &&
      box.width == rect.width && box.height == rect.height &&
      VelmRectEqual(VelmRectIntersect(box, sourceBounds), box)) {
    const _VelmRect clip = VelmRectIntersect(rect, VelmImageGetBounds(destination));
    if (clip.width <= 0 || clip.height <= 0) return kVelmNoErr;
    const _VelmRect from{box.x + (clip.x - rect.x), box.y + (clip.y - rect.y), clip.width, clip.height};
    VELM_TRY(CopyImage(source, destination, from, clip));
    return kVelmNoErr;
  }
  // A box that collapsed to no width or height still has its one column or row to sample.
  if (box.width < 1) box.width = 1;
  if (box.height < 1) box.height = 1;

  const int alpha = std::min(std::max(VelmImageGetTransparency(source), 0), planes);
  FillPixel fill;
  const bool useFill = edge != nullptr && edge != replicating;
  if (useFill) fill.Set(sourceType, edge, planes - alpha);

  // The region: the box grown by the method's reach.
  int64_t left = box.x, top = box.y;
  int64_t right = static_cast<int64_t>(box.x) + box.width, bottom = static_cast<int64_t>(box.y) + box.height;
  if (method == kVelmBlitModeBilinear) {
    --left, --top, ++right, ++bottom;
  } else if (method == kVelmBlitModeBicubic) {
    --left, --top, right += 2, bottom += 2;
  }
  if (!Fits32(left) || !Fits32(top) || !Fits32(right - left) || !Fits32(bottom - top))
    return VELM_TRAIL(kVelmErrBadParameter);

  try {
    VelmImageAccess sourceAccess(source, useFill ? &fill : nullptr, edge == replicating);
    VelmImageAccess destinationAccess(destination, nullptr, false);
    int rowBytes = 0;
    const uint8_t* region = sourceAccess.ReadRect(
        _VelmRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                  static_cast<int32_t>(bottom - top)},
        rowBytes);
    // A source that is also the destination is sampled from a copy of the region.
    std::vector<uint8_t> copy;
    if (source == destination) {
      copy.assign(region, region + static_cast<int64_t>(rowBytes) * (bottom - top));
      region = copy.data();
    }
    const int sampleBytes = static_cast<int>(VelmImageGetPlaneBytes(source));

    WarpParams params{};
    params.region = region;
    params.stride = rowBytes / sampleBytes;
    params.regionLeft = static_cast<int32_t>(left);
    params.regionTop = static_cast<int32_t>(top);
    params.regionRight = static_cast<int32_t>(right);
    params.regionBottom = static_cast<int32_t>(bottom);
    params.boxLeft = box.x;
    params.boxTop = box.y;
    params.boxRight = box.x + box.width;
    params.boxBottom = box.y + box.height;
    params.a = inv.a;
    params.b = inv.b;
    params.c = inv.c;
    params.d = inv.d;
    params.offX = ((inv.a * 0.5f + inv.b * 0.5f) + inv.tx) - 0.5f;
    params.offY = ((inv.c * 0.5f + inv.d * 0.5f) + inv.ty) - 0.5f;
    params.planes = planes;
    params.outPlanes = outPlanes;
    params.scale = WarpScale(sourceType, destinationType);
    const WarpRowFn row =
        WarpRowKernel(BlitKernelBestLevel(), method, sourceType, destinationType, planes, outPlanes);

    // Only the part of the rectangle inside the destination is written.
    const _VelmRect clip = VelmRectIntersect(rect, VelmImageGetBounds(destination));
    for (int32_t y = clip.y; y < clip.y + clip.height; ++y) {
      uint8_t* out = destinationAccess.WriteRow(y, clip.x, clip.width);
      row(params, y, clip.x, clip.width, out);
    }
    destinationAccess.Flush();
  } catch (int status) {
    return status;
  } catch (const std::bad_alloc&) {
    return VELM_TRAIL(kErrNoMemory);
  }
  return kVelmNoErr;
}
