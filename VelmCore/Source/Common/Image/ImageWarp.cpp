/*
 * Resamples a source image into a rectangle of a destination through the inverse of an affine
 * transform, one destination row at a time, using kernels chosen by blit mode, sample types and
 * plane counts. TransformImage first validates depths, planes and geometry. When the inverse is a
 * whole-pixel move inside the source, it copies through CopyImage; otherwise it fills WarpParams.
 * When the source lies in memory, each row splits into a middle span whose taps all fall inside
 * the source, sampled directly, and two end pieces sent through the edge kernels. Otherwise a
 * grown region is read once and every row is sampled from it.
 */
#include "ImageWarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "VelmCore/VelmImage.h"
#include "VelmImageAccess.h"
#include "VelmCore/VelmRect.h"
#include "WarpKernels.h"

namespace {

constexpr VelmErrorStatus kErrNoMemory = -108;
constexpr VelmErrorStatus kErrUnsupportedSample = 1020;
constexpr VelmErrorStatus kErrInternal = 1001;
// FillPixel's arrays and the plane check in TransformImage both rely on this bound of six source
// planes.
constexpr int kMaxPlanes = 6;
constexpr float kGeometryLimit = 1073741824.0f;  // 2^30

// Maps a bit depth to the kernels' sample type. Any other depth makes TransformImage return
// kErrUnsupportedSample.
bool SampleTypeOf(int depth, WarpSampleType& type) {
  switch (depth) {
    case 8: type = WarpSampleType::kUInt8; return true;
    case 16: type = WarpSampleType::kUInt16; return true;
    case 32: type = WarpSampleType::kFloat; return true;
    default: return false;
  }
}

// Applied to the inverse, whose entries become the per-pixel step and offset of every sample
// position.
bool Finite(const VelmAffineTransform& t) {
  return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) &&
         std::isfinite(t.tx) && std::isfinite(t.ty);
}

// The linear part is the identity within 1/200.
bool LinearPartIsIdentity(const VelmAffineTransform& t) {
  // Works by rounding a hundredfold: a = 1.004 rounds to 100 and passes, while a = 1.006 rounds to
  // 101 and fails. The translation is not tested here.
  return std::round(t.a * 100.0f) == 100.0f && std::round(t.b * 100.0f) == 0.0f &&
         std::round(t.c * 100.0f) == 0.0f && std::round(t.d * 100.0f) == 100.0f;
}

// Six samples of the source's type, transparent: the colour planes from the edge values.
struct FillPixel {
  // The three views share storage, so one FillPixel serves any sample type; only the view matching
  // the source type is written.
  union {
    uint8_t u8[kMaxPlanes];
    uint16_t u16[kMaxPlanes];
    float f[kMaxPlanes];
  };
  // Zeroing the float view clears all 24 bytes, so planes past colourPlanes, such as alpha, stay
  // zero.
  FillPixel() { std::memset(f, 0, sizeof(f)); }

  void Set(WarpSampleType type, const float* edge, int colourPlanes) {
    for (int i = 0; i < colourPlanes; ++i) {
      float e = edge[i];
      if (type == WarpSampleType::kFloat) {
        f[i] = e;
        continue;
      }
      // The comparison is false for NaN, so NaN clamps to 0. E.g. 0.5 becomes 128 in 8 bits (127.5
      // rounded away from zero) and 32768 in 16 bits.
      e = e > 0.0f ? e : 0.0f;  // NaN too
      e = e < 1.0f ? e : 1.0f;
      if (type == WarpSampleType::kUInt8) u8[i] = static_cast<uint8_t>(std::round(e * 255.0f));
      else u16[i] = static_cast<uint16_t>(std::round(e * 65535.0f));
    }
  }
};

// Guards each region coordinate and size before the narrowing casts into WarpParams.
bool Fits32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The columns begin .. end - 1 of row y of clip whose taps all lie inside the source; an
// empty span sits at clip's right edge.
struct InsideSpan {
  int32_t begin, end;
};

InsideSpan InsideSpanOf(const WarpParams& p, VelmBlitMode method, int32_t y, const _VelmRect& clip,
                        const _VelmRect& inside) {
  const int32_t first = clip.x, last = clip.x + clip.width - 1;
  const InsideSpan none{clip.x + clip.width, clip.x + clip.width};
  if (clip.width <= 0) return none;
  // Where the positions lie two pixels within the source, worked out in double: a guess
  // at one column of the span.
  double lo = first, hi = last;
  const double fy = y;
  const struct {
    double slope, start, min, max;
  } axes[] = {{p.a, p.b * fy + p.offX, inside.x + 2.0, inside.x + inside.width - 4.0},
              {p.c, p.d * fy + p.offY, inside.y + 2.0, inside.y + inside.height - 4.0}};
  // Each axis gives the columns x where slope * x + start lies in [min, max]. E.g. slope 0.5,
  // start 10, min 2, max 96 gives x from -16 to 172, which is then intersected with the clip
  // columns.
  for (const auto& axis : axes) {
    // A zero slope means the position is the same across the whole row, so either every column is
    // within the margin or none is.
    if (axis.slope == 0) {
      if (axis.start < axis.min || axis.start > axis.max) return none;
      continue;
    }
    double a = (axis.min - axis.start) / axis.slope, b = (axis.max - axis.start) / axis.slope;
    // A negative slope reverses the two bounds.
    if (a > b) std::swap(a, b);
    lo = std::max(lo, std::ceil(a));
    hi = std::min(hi, std::floor(b));
  }
  if (lo > hi) return none;
  // The midpoint is only a candidate; the exact tap test must accept it before the two searches
  // use it as their anchor.
  const int32_t guess = static_cast<int32_t>((lo + hi) / 2);
  if (!WarpTapsInside(p, method, guess, y, inside)) return none;
  // The exact ends: the taps of a row's pixels move monotonically along it.
  int32_t from = first, to = guess;
  // Finds the leftmost inside column by binary search over [first, guess], which relies on the
  // inside columns forming one contiguous run.
  while (from < to) {
    const int32_t mid = from + (to - from) / 2;
    if (WarpTapsInside(p, method, mid, y, inside)) to = mid;
    else from = mid + 1;
  }
  const int32_t begin = from;
  from = guess, to = last;
  while (from < to) {
    // Rounding the midpoint up ensures from advances when to is from + 1.
    const int32_t mid = from + (to - from + 1) / 2;
    if (WarpTapsInside(p, method, mid, y, inside)) from = mid;
    else to = mid - 1;
  }
  // The end is one past the last inside column.
  return {begin, from + 1};
}

}  // namespace

// Reads the source rectangle into one buffer packed at the destination's pixel size and writes it
// back out. TransformImage calls it only with rectangles of equal size. No exception leaves:
// bad_alloc returns kErrNoMemory and anything else returns kErrInternal.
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

// rect is in destination coordinates. Each destination pixel takes the source sample at the
// inverse-transformed position of its centre. edge selects a fill colour, or replication when it
// equals replicating.
VelmErrorStatus ImageWarp::TransformImage(__VelmImage* source, __VelmImage* destination, _VelmRect rect,
                                          const float* edge, const float* replicating, VelmBlitMode method,
                                          VelmAffineTransform transform) {
  WarpSampleType sourceType, destinationType;
  if (!SampleTypeOf(VelmImageGetDepth(source), sourceType) ||
      !SampleTypeOf(VelmImageGetDepth(destination), destinationType))
    return kErrUnsupportedSample;
  // An empty rectangle succeeds after the depth checks but before the transform is inverted.
  if (rect.width <= 0 || rect.height <= 0) return kVelmNoErr;
  const VelmAffineTransform inv = VelmAffineTransformInvert(transform);
  if (!Finite(inv)) return VELM_TRAIL(kVelmErrBadParameter);
  const int planes = VelmImageGetNumPlanes(source);
  const int outPlanes = VelmImageGetNumPlanes(destination);
  // The destination may carry exactly one plane more than the source, e.g. 3 source planes into 3
  // or 4.
  if (planes < 1 || planes > kMaxPlanes || (outPlanes != planes && outPlanes != planes + 1))
    return VELM_TRAIL(kVelmErrBadParameter);

  // The box of the source that the rectangle maps back to, within 32-bit geometry.
  const _VelmRectF boxF = VelmAffineTransformTransformRectF(
      _VelmRectF{static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.width),
                 static_cast<float>(rect.height)},
      inv);
  // The float box is tested first, so the integer box below is computed only for coordinates well
  // inside 32-bit range; the negated form also rejects NaN.
  if (!(std::fabs(boxF.x) < kGeometryLimit && std::fabs(boxF.y) < kGeometryLimit &&
        std::fabs(boxF.x + boxF.width) < kGeometryLimit && std::fabs(boxF.y + boxF.height) < kGeometryLimit))
    return VELM_TRAIL(kVelmErrBadParameter);
  _VelmRect box = VelmAffineTransformTransformRect(rect, inv);

  // Copy shortcut: a move by whole pixels within the source.
  const _VelmRect sourceBounds = VelmImageGetBounds(source);
  // CopyImage moves raw bytes, so sample types and plane counts must match. The box must lie
  // wholly inside the source, so no edge handling is needed.
  if (sourceType == destinationType && planes == outPlanes && LinearPartIsIdentity(inv) &&
      box.width == rect.width && box.height == rect.height &&
      VelmRectEqual(VelmRectIntersect(box, sourceBounds), box)) {
    const _VelmRect clip = VelmRectIntersect(rect, VelmImageGetBounds(destination));
    if (clip.width <= 0 || clip.height <= 0) return kVelmNoErr;
    // The source rectangle shifts by as much as the destination clip moved from rect. E.g. rect.x
    // 10, clip.x 15 and box.x 3 give from.x 8.
    const _VelmRect from{box.x + (clip.x - rect.x), box.y + (clip.y - rect.y), clip.width, clip.height};
    VELM_TRY(CopyImage(source, destination, from, clip));
    return kVelmNoErr;
  }
  // A box that collapsed to no width or height still has its one column or row to sample.
  if (box.width < 1) box.width = 1;
  if (box.height < 1) box.height = 1;

  // The alpha count is clamped to [0, planes]. Only the first planes - alpha planes take edge
  // values; the alpha planes stay zero in the fill.
  const int alpha = std::min(std::max(VelmImageGetTransparency(source), 0), planes);
  FillPixel fill;
  // Passing the replicating pointer as edge selects replication instead of a fill colour; a null
  // edge selects neither.
  const bool useFill = edge != nullptr && edge != replicating;
  if (useFill) fill.Set(sourceType, edge, planes - alpha);

  // The region: the box grown by the method's reach.
  int64_t left = box.x, top = box.y;
  int64_t right = static_cast<int64_t>(box.x) + box.width, bottom = static_cast<int64_t>(box.y) + box.height;
  // Bilinear taps reach one pixel beyond the box on each side, and bicubic one before and two
  // after; other modes use the box as it is.
  if (method == kVelmBlitModeBilinear) {
    --left, --top, ++right, ++bottom;
  } else if (method == kVelmBlitModeBicubic) {
    --left, --top, right += 2, bottom += 2;
  }
  // Width and height are checked too, because right - left can exceed INT32_MAX even when both
  // ends fit.
  if (!Fits32(left) || !Fits32(top) || !Fits32(right - left) || !Fits32(bottom - top))
    return VELM_TRAIL(kVelmErrBadParameter);

  // Inside this block, failures arrive as exceptions: a thrown int is returned as the status, and
  // bad_alloc becomes kErrNoMemory.
  try {
    VelmImageAccess sourceAccess(source, useFill ? &fill : nullptr, edge == replicating);
    VelmImageAccess destinationAccess(destination, nullptr, false);
    const int sampleBytes = static_cast<int>(VelmImageGetPlaneBytes(source));
    const int outSampleBytes = static_cast<int>(VelmImageGetPlaneBytes(destination));

    WarpParams params{};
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
    // Sampling happens at pixel centres: destination (x + 0.5, y + 0.5) maps through the inverse,
    // then 0.5 is taken off to return to sample-grid coordinates. For the identity this gives offX
    // 0.
    params.offX = ((inv.a * 0.5f + inv.b * 0.5f) + inv.tx) - 0.5f;
    params.offY = ((inv.c * 0.5f + inv.d * 0.5f) + inv.ty) - 0.5f;
    params.planes = planes;
    params.outPlanes = outPlanes;
    params.scale = WarpScale(sourceType, destinationType);
    // The row kernel is fixed for the whole call by the best available vector level, the method,
    // both sample types and both plane counts.
    const WarpRowFn row =
        WarpRowKernel(BlitKernelBestLevel(), method, sourceType, destinationType, planes, outPlanes);
    const _VelmRect clip = VelmRectIntersect(rect, VelmImageGetBounds(destination));

    // A source in memory (not also the destination) is sampled where it lies; only the
    // pixels whose taps reach outside it go through the edge mode, one tap at a time.
    int rowBytes = 0;
    // A source that is also the destination is not read in place, since rows already written could
    // otherwise be read again as taps.
    const uint8_t* image =
        source != destination
            ? sourceAccess.GetAddressInMemory(VelmImageAccess::VRect(sourceBounds.y, sourceBounds.x,
                                                                     sourceBounds.y + sourceBounds.height,
                                                                     sourceBounds.x + sourceBounds.width),
                                              rowBytes)
            : nullptr;
    std::vector<uint8_t> copy;
    if (image != nullptr && sourceBounds.width > 0 && sourceBounds.height > 0) {
      params.region = image;
      // params.stride is in samples, not bytes: rowBytes divided by the source sample size.
      params.stride = rowBytes / sampleBytes;
      params.originX = sourceBounds.x;
      params.originY = sourceBounds.y;
      // Only the colour planes count for the fill, matching fill.Set above.
      const WarpEdge edges{image, rowBytes, sourceBounds, planes - alpha, useFill ? &fill : nullptr, edge == replicating};
      const int64_t pixelBytes = static_cast<int64_t>(outPlanes) * outSampleBytes;
      // A vector loop through the edge mode, where there is one, takes the ends of rows.
      const WarpEdgeRowFn vectorEdgeRow =
          WarpEdgeRowVectorKernel(BlitKernelBestLevel(), method, sourceType, destinationType, planes, outPlanes);
      const WarpEdgeRowFn edgeRow = vectorEdgeRow != nullptr ? vectorEdgeRow : WarpEdgeRowKernel(method, sourceType, destinationType);
      for (int32_t y = clip.y; y < clip.y + clip.height; ++y) {
        uint8_t* out = destinationAccess.WriteRow(y, clip.x, clip.width);
        const InsideSpan span = InsideSpanOf(params, method, y, clip, sourceBounds);
        // Each row is written in three pieces: edge columns left of the span, the span by the
        // plain kernel, then edge columns right of it. An empty span leaves the whole row to this
        // first edge call.
        edgeRow(params, edges, y, clip.x, span.begin - clip.x, out);
        row(params, y, span.begin, span.end - span.begin, out + (span.begin - clip.x) * pixelBytes);
        edgeRow(params, edges, y, span.end, clip.x + clip.width - span.end, out + (span.end - clip.x) * pixelBytes);
      }
    } else {
      // The region is fetched once; a source that is also the destination from a copy.
      const uint8_t* region = sourceAccess.ReadRect(
          _VelmRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                    static_cast<int32_t>(bottom - top)},
          rowBytes);
      if (source == destination) {
        // The copy is taken before any row is written, so every row samples the source as it was
        // before the call.
        copy.assign(region, region + static_cast<int64_t>(rowBytes) * (bottom - top));
        region = copy.data();
      }
      params.region = region;
      params.stride = rowBytes / sampleBytes;
      // The origins here are the region's corner, so the kernels index the fetched region rather
      // than the source bounds.
      params.originX = params.regionLeft;
      params.originY = params.regionTop;
      for (int32_t y = clip.y; y < clip.y + clip.height; ++y) {
        uint8_t* out = destinationAccess.WriteRow(y, clip.x, clip.width);
        row(params, y, clip.x, clip.width, out);
      }
    }
    destinationAccess.Flush();
  } catch (int status) {
    return status;
  } catch (const std::bad_alloc&) {
    return VELM_TRAIL(kErrNoMemory);
  }
  return kVelmNoErr;
}
