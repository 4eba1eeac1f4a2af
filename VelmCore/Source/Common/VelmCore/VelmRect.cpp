/*
 * Implements the rectangle and size functions of VelmRect.h for two models. In integer rectangles
 * the width counts pixels, so the far edge is x + width - 1; in float rectangles the far edge is x
 * + width. Integer edge arithmetic runs in 64 bits through FarX and FarY and comes back through
 * Narrow. Float-to-integer steps go through VelmSaturateToInt32, so NaN and out-of-range values
 * get a defined result. No function keeps state between calls.
 */
#include "VelmRect.h"

#include <algorithm>
#include <cmath>

#include "VelmSaturate.h"

namespace {

// A width or height at or below this makes a float rectangle empty, so every negative size counts
// as empty, as does 0.00001, while 0.00002 does not.
constexpr float kRectFEmptyLimit = 0.00001f;
constexpr float kRectFEqualTolerance = 0.001f;

// The special rectangles, recognised by exact equality.
constexpr _VelmRectF kInfiniteRect = {-500000.0f, -500000.0f, 1000000.0f, 1000000.0f};
constexpr _VelmRectF kRectAtInfinity = {-1000000.0f, -1000000.0f, 10.0f, 10.0f};

// Integer edges are computed in 64 bits so that rectangles near the limits of the
// 32-bit range neither overflow nor wrap inside the arithmetic.
int64_t FarX(_VelmRect r) { return int64_t(r.x) + r.width - 1; }
// With x = 10 and width 5, FarX gives 14, the last column inside; width 0 gives 9, one before the
// origin. FarY does the same for rows.
int64_t FarY(_VelmRect r) { return int64_t(r.y) + r.height - 1; }

// A plain cast back to 32 bits with no clamping, unlike VelmSaturateToInt32.
int32_t Narrow(int64_t v) { return static_cast<int32_t>(v); }

// Exact equality with no tolerance, so a rectangle that is only near a special one is not taken
// for it.
bool SameBits(_VelmRectF a, _VelmRectF b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

}  // namespace

// Construction and conversion.

_VelmRect VelmRectMake(int32_t x, int32_t y, int32_t width, int32_t height) {
  return {x, y, width, height};
}

_VelmRectF VelmRectFMake(float x, float y, float width, float height) {
  return {x, y, width, height};
}

_VelmSize VelmSizeMake(int32_t width, int32_t height) { return {width, height}; }

_VelmSizeF VelmSizeFMake(float width, float height) { return {width, height}; }

// Takes two corners; an x1 below x0 gives a negative width, which is kept as is.
_VelmRectF VelmRectFMakeWithBounds(float x0, float y0, float x1, float y1) {
  return {x0, y0, x1 - x0, y1 - y0};
}

_VelmRectF VelmRectToVelmRectF(_VelmRect r) {
  return {float(r.x), float(r.y), float(r.width), float(r.height)};
}

// Floors the two edges rather than the size. For example, {0.6, 0, 1.6, 1} gives x0 = 0 and x1 =
// floor(2.2) = 2, so width 2, where flooring the width would give 1. Each edge saturates to 32
// bits first, and the differences are taken in 64 bits.
_VelmRect VelmRectFToVelmRectISQ(_VelmRectF r) {
  const int64_t x0 = VelmSaturateToInt32(std::floor(r.x));
  const int64_t y0 = VelmSaturateToInt32(std::floor(r.y));
  const int64_t x1 = VelmSaturateToInt32(std::floor(r.x + r.width));
  const int64_t y1 = VelmSaturateToInt32(std::floor(r.y + r.height));
  return {Narrow(x0), Narrow(y0), Narrow(x1 - x0), Narrow(y1 - y0)};
}

// The same edge flooring kept in float, with no saturation, so infinities and NaN pass through.
_VelmRectF VelmRectFToVelmRectFISQ(_VelmRectF r) {
  const float x0 = std::floor(r.x);
  const float y0 = std::floor(r.y);
  const float x1 = std::floor(r.x + r.width);
  const float y1 = std::floor(r.y + r.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

// Floors each dimension: 2.9 becomes 2 and -0.5 becomes -1. NaN becomes 0, and out-of-range sizes
// clamp to the 32-bit limits.
_VelmSize VelmSizeFToVelmSize(_VelmSizeF s) {
  return {VelmSaturateToInt32(std::floor(s.width)), VelmSaturateToInt32(std::floor(s.height))};
}

_VelmVec4F VelmRectFToVelmVec4F(_VelmRectF r) { return {r.x, r.y, r.width, r.height}; }

_VelmQuad VelmRectFToVelmQuad(_VelmRectF r) {
  const float x1 = r.x + r.width;
  const float y1 = r.y + r.height;
  return {{r.x, r.y}, {x1, r.y}, {x1, y1}, {r.x, y1}};
}

// Comparison and tests.

bool VelmRectEqual(_VelmRect a, _VelmRect b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool VelmSizeEqual(_VelmSize a, _VelmSize b) {
  return a.width == b.width && a.height == b.height;
}

bool VelmRectFEqual(_VelmRectF a, _VelmRectF b) {
  return VelmRectFEqual2(a, b, kRectFEqualTolerance);
}

bool VelmRectFEqual2(_VelmRectF a, _VelmRectF b, float tolerance) {
  return VelmFloatsEqual(a.x, b.x, tolerance) && VelmFloatsEqual(a.y, b.y, tolerance) &&
         VelmFloatsEqual(a.width, b.width, tolerance) &&
         VelmFloatsEqual(a.height, b.height, tolerance);
}

bool VelmFloatsEqual(float a, float b, float tolerance) {
  // A NaN on either side makes the comparison false.
  return std::fabs(a - b) <= tolerance;
}

// Only a zero dimension counts, so a negative width leaves an integer rectangle non-empty, unlike
// the float test below.
bool VelmRectEmpty(_VelmRect r) { return r.width == 0 || r.height == 0; }

bool VelmRectFEmpty(_VelmRectF r) {
  return r.width <= kRectFEmptyLimit || r.height <= kRectFEmptyLimit;
}

bool VelmRectFIsInfinite(_VelmRectF r) { return SameBits(r, kInfiniteRect); }

bool VelmRectFIsAtInfinity(_VelmRectF r) { return SameBits(r, kRectAtInfinity); }

_VelmRectF VelmRectFInfinite() { return kInfiniteRect; }

_VelmRectF VelmRectFAtInfinity() { return kRectAtInfinity; }

// a lies in b when both its origin and its last pixel lie in b. With b = {0, 0, 10, 10}, a = {5,
// 5, 5, 5} ends at 9 and passes, while a = {5, 5, 6, 5} ends at 10 and fails.
bool VelmRectInRect(_VelmRect a, _VelmRect b) {
  return b.x <= a.x && a.x <= FarX(b) && b.y <= a.y && a.y <= FarY(b) && FarX(a) <= FarX(b) &&
         FarY(a) <= FarY(b);
}

// Far edges are x + width, so a rectangle whose edge touches b's edge still counts as inside.
bool VelmRectFInRect(_VelmRectF a, _VelmRectF b) {
  return a.x >= b.x && b.x + b.width >= a.x && a.y >= b.y && b.y + b.height >= a.y &&
         a.x + a.width <= b.x + b.width && a.y + a.height <= b.y + b.height;
}

// Each bit marks one edge of a that lies on or within the matching edge of b: 8 left, 4 top, 2
// right, 1 bottom, so 15 means a is inside b. Edges are first truncated toward zero, so 0.9 and
// -0.5 both become 0.
int VelmRectFOutcode(_VelmRectF a, _VelmRectF b) {
  const int32_t ax0 = VelmSaturateToInt32(a.x);
  const int32_t ay0 = VelmSaturateToInt32(a.y);
  const int32_t ax1 = VelmSaturateToInt32(a.x + a.width);
  const int32_t ay1 = VelmSaturateToInt32(a.y + a.height);
  const int32_t bx0 = VelmSaturateToInt32(b.x);
  const int32_t by0 = VelmSaturateToInt32(b.y);
  const int32_t bx1 = VelmSaturateToInt32(b.x + b.width);
  const int32_t by1 = VelmSaturateToInt32(b.y + b.height);
  int code = 0;
  if (bx0 <= ax0) code |= 8;
  if (by0 <= ay0) code |= 4;
  if (bx1 >= ax1) code |= 2;
  if (by1 >= ay1) code |= 1;
  return code;
}

// Edges and corners.

int32_t VelmRectGetMinX(_VelmRect r) { return r.x; }
int32_t VelmRectGetMinY(_VelmRect r) { return r.y; }
int32_t VelmRectGetMaxX(_VelmRect r) { return Narrow(FarX(r)); }
int32_t VelmRectGetMaxY(_VelmRect r) { return Narrow(FarY(r)); }
int32_t VelmRectLeft(_VelmRect r) { return VelmRectGetMinX(r); }
int32_t VelmRectTop(_VelmRect r) { return VelmRectGetMinY(r); }
int32_t VelmRectRight(_VelmRect r) { return VelmRectGetMaxX(r); }
int32_t VelmRectBottom(_VelmRect r) { return VelmRectGetMaxY(r); }

_VelmPoint VelmRectTopLeft(_VelmRect r) { return {r.x, r.y}; }
_VelmPoint VelmRectTopRight(_VelmRect r) { return {VelmRectGetMaxX(r), r.y}; }
_VelmPoint VelmRectBottomRight(_VelmRect r) { return {VelmRectGetMaxX(r), VelmRectGetMaxY(r)}; }
_VelmPoint VelmRectBottomLeft(_VelmRect r) { return {r.x, VelmRectGetMaxY(r)}; }

float VelmRectFGetMinX(_VelmRectF r) { return r.x; }
float VelmRectFGetMinY(_VelmRectF r) { return r.y; }
// The far edge itself: x 10 and width 5 give 15, one more than the integer VelmRectGetMaxX gives.
float VelmRectFGetMaxX(_VelmRectF r) { return r.x + r.width; }
float VelmRectFGetMaxY(_VelmRectF r) { return r.y + r.height; }
float VelmRectFLeft(_VelmRectF r) { return VelmRectFGetMinX(r); }
float VelmRectFTop(_VelmRectF r) { return VelmRectFGetMinY(r); }
float VelmRectFRight(_VelmRectF r) { return VelmRectFGetMaxX(r); }
float VelmRectFBottom(_VelmRectF r) { return VelmRectFGetMaxY(r); }

_VelmPointF VelmRectFTopLeft(_VelmRectF r) { return {r.x, r.y}; }
_VelmPointF VelmRectFTopRight(_VelmRectF r) { return {r.x + r.width, r.y}; }
_VelmPointF VelmRectFBottomRight(_VelmRectF r) { return {r.x + r.width, r.y + r.height}; }
_VelmPointF VelmRectFBottomLeft(_VelmRectF r) { return {r.x, r.y + r.height}; }

// Width 5 gives 2.5 + 0.5 = 3, and width 4 gives 2.5, truncated to 2.
_VelmPoint VelmRectGetCenter(_VelmRect r) {
  // Half the size rounded half up: the 32-bit float half widened to double, plus 0.5.
  auto half = [](int32_t v) { return VelmSaturateToInt32(double(float(v) * 0.5f) + 0.5); };
  return {Narrow(int64_t(r.x) + half(r.width)), Narrow(int64_t(r.y) + half(r.height))};
}

_VelmPointF VelmRectFCenter(_VelmRectF r) {
  return {r.x + r.width * 0.5f, r.y + r.height * 0.5f};
}

// Combination.

_VelmRect VelmRectIntersect(_VelmRect a, _VelmRect b) {
  // For a = {0, 0, 10, 10} and b = {5, 5, 10, 10}: x is 5, right is min(9, 14) = 9, so the width
  // is 5. Rectangles that only touch get width 0 at the shared column, and that result keeps its
  // origin; only a negative span returns all zeros.
  const int64_t x = std::max(a.x, b.x);
  const int64_t y = std::max(a.y, b.y);
  const int64_t right = std::min(FarX(a), FarX(b));
  const int64_t bottom = std::min(FarY(a), FarY(b));
  const int64_t width = right - x + 1;
  const int64_t height = bottom - y + 1;
  if (width < 0 || height < 0) {
    return {0, 0, 0, 0};
  }
  return {Narrow(x), Narrow(y), Narrow(width), Narrow(height)};
}

_VelmRectF VelmRectFIntersect(_VelmRectF a, _VelmRectF b) {
  const float x = std::max(a.x, b.x);
  const float y = std::max(a.y, b.y);
  const float right = std::min(a.x + a.width, b.x + b.width);
  const float bottom = std::min(a.y + a.height, b.y + b.height);
  const float width = right - x;
  const float height = bottom - y;
  // A NaN width or height fails both tests and is returned as is, as are the zero spans from
  // touching edges.
  if (width < 0.0f || height < 0.0f) {
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  return {x, y, width, height};
}

_VelmRect VelmRectSupersect(_VelmRect a, _VelmRect b) {
  // An empty input is skipped so a zero-size rectangle does not stretch the union out to its
  // origin. A rectangle with negative size is not empty here and joins the union.
  if (VelmRectEmpty(a)) {
    return b;
  }
  if (VelmRectEmpty(b)) {
    return a;
  }
  const int64_t x = std::min(a.x, b.x);
  const int64_t y = std::min(a.y, b.y);
  const int64_t right = std::max(FarX(a), FarX(b));
  const int64_t bottom = std::max(FarY(a), FarY(b));
  return {Narrow(x), Narrow(y), Narrow(right - x + 1), Narrow(bottom - y + 1)};
}

_VelmRectF VelmRectFSupersect(_VelmRectF a, _VelmRectF b) {
  if (VelmRectFEmpty(a)) {
    return b;
  }
  if (VelmRectFEmpty(b)) {
    return a;
  }
  const float x = std::min(a.x, b.x);
  const float y = std::min(a.y, b.y);
  const float right = std::max(a.x + a.width, b.x + b.width);
  const float bottom = std::max(a.y + a.height, b.y + b.height);
  return {x, y, right - x, bottom - y};
}

_VelmRectF VelmRectFSupersectWithPointF(_VelmRectF r, _VelmPointF p) {
  // An empty rectangle comes back unchanged, without the point.
  if (VelmRectFEmpty(r)) {
    return r;
  }
  const float x = std::min(r.x, p.x);
  const float y = std::min(r.y, p.y);
  const float right = std::max(r.x + r.width, p.x);
  const float bottom = std::max(r.y + r.height, p.y);
  return {x, y, right - x, bottom - y};
}

// Each inset moves its own edge inward, so {0, 0, 10, 10} inset by 1, 2, 3, 4 gives {1, 2, 6, 4}.
// Negative insets grow the rectangle.
_VelmRect VelmRectInset(_VelmRect r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {Narrow(int64_t(r.x) + left), Narrow(int64_t(r.y) + top),
          Narrow(int64_t(r.width) - (int64_t(left) + right)),
          Narrow(int64_t(r.height) - (int64_t(top) + bottom))};
}

_VelmRectF VelmRectFInset(_VelmRectF r, float left, float top, float right, float bottom) {
  return {r.x + left, r.y + top, r.width - (left + right), r.height - (top + bottom)};
}

// Grows every side by d, so the width gains 2d: {0, 0, 10, 10} with d = 2 gives {-2, -2, 14, 14}.
_VelmRect VelmRectOutset(_VelmRect r, int32_t d) {
  return {Narrow(int64_t(r.x) - d), Narrow(int64_t(r.y) - d), Narrow(int64_t(r.width) + 2 * int64_t(d)),
          Narrow(int64_t(r.height) + 2 * int64_t(d))};
}

_VelmRectF VelmRectFOutset(_VelmRectF r, float d) {
  return {r.x - d, r.y - d, r.width + 2.0f * d, r.height + 2.0f * d};
}

// Scales origin and size alike through float, then truncates toward zero with saturation: {3, 3,
// 3, 3} scaled by 0.5 gives {1, 1, 1, 1}.
_VelmRect VelmRectScale(_VelmRect r, float s) {
  return {VelmSaturateToInt32(float(r.x) * s), VelmSaturateToInt32(float(r.y) * s), VelmSaturateToInt32(float(r.width) * s),
          VelmSaturateToInt32(float(r.height) * s)};
}

_VelmRectF VelmRectFScale(_VelmRectF r, float s) {
  return {r.x * s, r.y * s, r.width * s, r.height * s};
}

_VelmRectF VelmRectFScaleD(_VelmRectF r, double s) {
  return {float(double(r.x) * s), float(double(r.y) * s), float(double(r.width) * s),
          float(double(r.height) * s)};
}

// Multiplies by to before dividing by from, so zooming from 100 to 200 doubles every field. A from
// of 0 gives infinities or NaN.
_VelmRectF VelmRectFZoom(_VelmRectF r, float from, float to) {
  return {r.x * to / from, r.y * to / from, r.width * to / from, r.height * to / from};
}

_VelmSizeF VelmSizeFZoom(_VelmSizeF s, float from, float to) {
  return {s.width * to / from, s.height * to / from};
}

// Fitting and scaling.

_VelmRect VelmRectFitInRectProportional(_VelmRect src, _VelmRect dst) {
  // A source without area has no proportions to keep.
  if (src.width == 0 || src.height == 0) {
    return {0, 0, 0, 0};
  }
  // This is the width the full destination height would need. A 4 x 3 source in 100 x 100 needs
  // 133, which is too wide, so the result takes the full width and a height of 3 * 100 / 4 = 75.
  // Division truncates, and the origin is always 0, 0.
  const int64_t w = int64_t(dst.height) * src.width / src.height;
  if (w <= dst.width) {
    return {0, 0, Narrow(w), dst.height};
  }
  return {0, 0, dst.width, Narrow(int64_t(src.height) * dst.width / src.width)};
}

_VelmRectF VelmRectFFitInRectProportional(_VelmRectF src, _VelmRectF dst) {
  if (src.width == 0.0f || src.height == 0.0f) {
    return {0.0f, 0.0f, 0.0f, 0.0f};
  }
  // Makes the same choice in float: a w exactly equal to dst.width takes the full-height branch,
  // matching the integer version.
  const float w = src.width * dst.height / src.height;
  if (w > dst.width) {
    return {0.0f, 0.0f, dst.width, src.height * dst.width / src.width};
  }
  return {0.0f, 0.0f, w, dst.height};
}

float VelmRectFCalcScaleFactor(_VelmRectF a, _VelmRectF b) {
  // Capped at 1, so a source smaller than the target yields 1 rather than an enlargement.
  return std::min(1.0f, VelmRectFCalcScaleFactorNoClamp(a, b));
}

float VelmRectCalcScaleFactor(_VelmRect a, _VelmRect b) {
  return VelmRectFCalcScaleFactor(VelmRectToVelmRectF(a), VelmRectToVelmRectF(b));
}

float VelmRectFCalcScaleFactorNoClamp(_VelmRectF a, _VelmRectF b) {
  // The smaller per-axis ratio of b to a: a = 200 x 100 and b = 100 x 100 give min(0.5, 1) = 0.5.
  return std::min(b.width / a.width, b.height / a.height);
}

// Mapping between frames.

_VelmRectF VelmRectFCreateResIndependent(_VelmRectF frame, _VelmRectF r) {
  // Expresses r as fractions of the frame: frame {100, 100, 200, 200} and r {150, 150, 50, 50}
  // give {0.25, 0.25, 0.25, 0.25}, and VelmRectFFromResIndependent maps that back.
  return {(r.x - frame.x) / frame.width, (r.y - frame.y) / frame.height, r.width / frame.width,
          r.height / frame.height};
}

_VelmRectF VelmRectFFromResIndependent(_VelmRectF frame, _VelmRectF r) {
  return {frame.x + r.x * frame.width, frame.y + r.y * frame.height, r.width * frame.width,
          r.height * frame.height};
}

_VelmRectF VelmRectFCreateMappedRectF(_VelmRectF r, _VelmRectF from, _VelmRectF to) {
  // Moves r from one frame to another: mapping {0, 0, 10, 10} onto {100, 0, 20, 20} turns r {5, 5,
  // 1, 1} into {110, 10, 2, 2}.
  return {to.x + to.width * (r.x - from.x) / from.width, to.y + to.height * (r.y - from.y) / from.height,
          to.width * r.width / from.width, to.height * r.height / from.height};
}
