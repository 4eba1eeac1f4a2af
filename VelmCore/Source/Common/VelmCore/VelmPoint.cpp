/*
 * Value-type geometry for integer and float points, vectors, triangles, preview scenes and
 * orientations, plus mapping between frames and through 4x4 matrices. Integer arithmetic runs
 * through 64-bit helpers that wrap the result to 32 bits, so overflow repeats two's-complement
 * results without undefined behaviour, and integer division by zero gives 0. Float tests use three
 * absolute tolerances: a strict one for equality and zero, one below which a divisor counts as
 * zero, and a looser one for collinearity and normalisation. Preview scenes turn into pixel rows
 * and columns by multiplying by their magnification, adding 0.5 and truncating.
 */
#include "VelmPoint.h"

#include <algorithm>
#include <cmath>

#include "VelmSaturate.h"

namespace {

// Differences must be strictly below 1e-6.
constexpr float kStrictTolerance = 0.000001f;    // equality, zero and infinity tests (strict)
// A divisor with magnitude at or below 1e-4 counts as zero, and so does a float triangle's area at
// or below it.
constexpr float kDivisionTolerance = 0.0001f;    // divisors and triangle emptiness (inclusive)
constexpr float kLineTolerance = 0.001f;         // point on line and normalisation (inclusive)
// A vector is infinite when both of its components lie within the strict tolerance of this value.
constexpr float kInfinityComponent = 1000000.0f;

// Integer point arithmetic wraps like the machine's 32-bit registers instead of
// overflowing, and division is done in 64 bits (INT32_MIN / -1 stays defined).
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint64_t>(v)); }

// Example: Add(INT32_MAX, 1) is 2147483648 in 64 bits and wraps to INT32_MIN.
int32_t Add(int32_t a, int32_t b) { return Wrap(int64_t(a) + b); }
int32_t Sub(int32_t a, int32_t b) { return Wrap(int64_t(a) - b); }
int32_t Mul(int32_t a, int32_t b) { return Wrap(int64_t(a) * b); }
// A zero divisor gives 0; INT32_MIN / -1 is 2147483648 in 64 bits and wraps back to INT32_MIN.
int32_t Div(int32_t a, int32_t b) { return b == 0 ? 0 : Wrap(int64_t(a) / b); }

// Example: DivF(5, 0.00005) gives 0, not 100000.
float DivF(float a, float b) { return std::fabs(b) <= kDivisionTolerance ? 0.0f : a / b; }

// Add 0.5 in double precision and truncate.
int32_t Round(float v) { return VelmSaturateToInt32(double(v) + 0.5); }

// The z component of the 2D cross product; its sign tells on which side of a the vector b lies.
float Cross(_VelmPointF a, _VelmPointF b) { return a.x * b.y - a.y * b.x; }

_VelmPointF SubF(_VelmPointF a, _VelmPointF b) { return {a.x - b.x, a.y - b.y}; }

_VelmVec2F DivideByLength(_VelmVec2F v) {
  float length = VelmVec2FLength(v);
  // A vector no longer than 0.001 is divided by 1 and comes back unchanged: (0.0005, 0) stays
  // (0.0005, 0).
  if (length <= kLineTolerance) {
    length = 1.0f;
  }
  return {v.x / length, v.y / length};
}

// Treats the point as (x, y, 0, 1), takes the translation from elements 12 and 13 and w from
// elements 3, 7, 11 and 15, then divides by w.
_VelmPointF Map(float x, float y, const _VelmMatrix4x4F& m) {
  const float w = x * m.m[3] + y * m.m[7] + 0.0f * m.m[11] + m.m[15];
  return {(x * m.m[0] + y * m.m[4] + 0.0f * m.m[8] + m.m[12]) / w,
          (x * m.m[1] + y * m.m[5] + 0.0f * m.m[9] + m.m[13]) / w};
}

}  // namespace

// Construction and conversion.

_VelmPoint VelmPointMake(int32_t x, int32_t y) { return {x, y}; }
_VelmPointF VelmPointFMake(float x, float y) { return {x, y}; }
_VelmVec2 VelmVec2Make(int32_t x, int32_t y) { return {x, y}; }
_VelmVec2F VelmVec2FMake(float x, float y) { return {x, y}; }
_VelmVec3 VelmVec3Make(int32_t x, int32_t y, int32_t z) { return {x, y, z}; }
_VelmVec3F VelmVec3FMake(float x, float y, float z) { return {x, y, z}; }
_VelmVec4 VelmVec4Make(int32_t x, int32_t y, int32_t z, int32_t w) { return {x, y, z, w}; }
_VelmVec4F VelmVec4FMake(float x, float y, float z, float w) { return {x, y, z, w}; }

_VelmTriangle VelmTriangleMake(_VelmPoint p0, _VelmPoint p1, _VelmPoint p2) { return {p0, p1, p2}; }

_VelmTriangleF VelmTriangleFMake(_VelmPointF p0, _VelmPointF p1, _VelmPointF p2) {
  return {p0, p1, p2};
}

_VelmPointF VelmPointToVelmPointF(_VelmPoint p) { return {float(p.x), float(p.y)}; }

// Floor runs before the conversion, so -0.5 becomes -1 rather than the 0 that truncation toward
// zero would give.
_VelmPoint VelmPointFToVelmPointISQ(_VelmPointF p) {
  return {VelmSaturateToInt32(std::floor(p.x)), VelmSaturateToInt32(std::floor(p.y))};
}

// The same flooring, but the result stays float and is not limited to the int32 range.
_VelmPointF VelmPointFToVelmPointFISQ(_VelmPointF p) { return {std::floor(p.x), std::floor(p.y)}; }

// Arithmetic.

_VelmPoint VelmPointAdd(_VelmPoint a, _VelmPoint b) { return {Add(a.x, b.x), Add(a.y, b.y)}; }
_VelmPointF VelmPointFAdd(_VelmPointF a, _VelmPointF b) { return {a.x + b.x, a.y + b.y}; }
_VelmVec2 VelmVec2Add(_VelmVec2 a, _VelmVec2 b) { return {Add(a.x, b.x), Add(a.y, b.y)}; }
_VelmVec2F VelmVec2FAdd(_VelmVec2F a, _VelmVec2F b) { return {a.x + b.x, a.y + b.y}; }

_VelmPoint VelmPointSub(_VelmPoint a, _VelmPoint b) { return {Sub(a.x, b.x), Sub(a.y, b.y)}; }
_VelmPointF VelmPointFSub(_VelmPointF a, _VelmPointF b) { return {a.x - b.x, a.y - b.y}; }
_VelmVec2 VelmVec2Sub(_VelmVec2 a, _VelmVec2 b) { return {Sub(a.x, b.x), Sub(a.y, b.y)}; }
_VelmVec2F VelmVec2FSub(_VelmVec2F a, _VelmVec2F b) { return {a.x - b.x, a.y - b.y}; }

// Component-wise product, not a dot product.
_VelmPoint VelmPointMul(_VelmPoint a, _VelmPoint b) { return {Mul(a.x, b.x), Mul(a.y, b.y)}; }
_VelmPointF VelmPointFMul(_VelmPointF a, _VelmPointF b) { return {a.x * b.x, a.y * b.y}; }
_VelmVec2 VelmVec2Mul(_VelmVec2 a, _VelmVec2 b) { return {Mul(a.x, b.x), Mul(a.y, b.y)}; }
_VelmVec2F VelmVec2FMul(_VelmVec2F a, _VelmVec2F b) { return {a.x * b.x, a.y * b.y}; }

// Each zero divisor component gives 0 on its own: (7, 9) / (0, 3) is (0, 3).
_VelmPoint VelmPointDiv(_VelmPoint a, _VelmPoint b) { return {Div(a.x, b.x), Div(a.y, b.y)}; }
_VelmVec2 VelmVec2Div(_VelmVec2 a, _VelmVec2 b) { return {Div(a.x, b.x), Div(a.y, b.y)}; }
// Float division goes through DivF, so divisor components near zero give 0.
_VelmPointF VelmPointFDiv(_VelmPointF a, _VelmPointF b) { return {DivF(a.x, b.x), DivF(a.y, b.y)}; }
_VelmVec2F VelmVec2FDiv(_VelmVec2F a, _VelmVec2F b) { return {DivF(a.x, b.x), DivF(a.y, b.y)}; }

_VelmPointF VelmPointFScale(_VelmPointF p, float s) { return {p.x * s, p.y * s}; }

_VelmPointF VelmPointFZoom(_VelmPointF p, float from, float to) {
  // Example: (10, 4) zoomed from 2 to 3 is (15, 6).
  return {p.x * to / from, p.y * to / from};
}

_VelmPointF VelmPointFMidPoint(_VelmPointF a, _VelmPointF b) {
  return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
}

bool VelmPointEqual(_VelmPoint a, _VelmPoint b) { return a.x == b.x && a.y == b.y; }

bool VelmPointFEqual(_VelmPointF a, _VelmPointF b) {
  // The tolerance is absolute, so it does not grow with the size of the coordinates.
  return std::fabs(a.x - b.x) < kStrictTolerance && std::fabs(a.y - b.y) < kStrictTolerance;
}

float VelmPointDistance(_VelmPoint a, _VelmPoint b) {
  // The differences are taken in double, so extreme int32 values cannot overflow.
  const double dx = double(a.x) - b.x;
  const double dy = double(a.y) - b.y;
  return float(std::sqrt(dx * dx + dy * dy));
}

float VelmPointFDistance(_VelmPointF a, _VelmPointF b) {
  // Squared distance and then its root; VelmPointFDistance2 skips the root when only comparisons
  // matter.
  return std::sqrt(VelmPointFDistance2(a, b));
}

float VelmPointFDistance2(_VelmPointF a, _VelmPointF b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  return dx * dx + dy * dy;
}

int32_t VelmVec2Determinant(_VelmVec2 a, _VelmVec2 b) {
  // Both products are formed in 64 bits, and only the difference is wrapped to 32 bits.
  return Wrap(int64_t(a.x) * b.y - int64_t(a.y) * b.x);
}

float VelmVec2FDeterminant(_VelmVec2F a, _VelmVec2F b) { return a.x * b.y - a.y * b.x; }

// Gives the same value as VelmVec2FDeterminant.
float VelmVec2FCross(_VelmVec2F a, _VelmVec2F b) { return a.x * b.y - a.y * b.x; }

float VelmVec2FDot(_VelmVec2F a, _VelmVec2F b) { return a.x * b.x + a.y * b.y; }

float VelmVec2FLength(_VelmVec2F v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Vectors too short to normalise come back unchanged; see DivideByLength.
_VelmVec2F VelmVec2FNorm(_VelmVec2F v) { return DivideByLength(v); }

bool VelmVec2FIsZero(_VelmVec2F v) {
  return std::fabs(v.x) < kStrictTolerance && std::fabs(v.y) < kStrictTolerance;
}

bool VelmVec2FIsInfinite(_VelmVec2F v) {
  return std::fabs(v.x - kInfinityComponent) < kStrictTolerance &&
         std::fabs(v.y - kInfinityComponent) < kStrictTolerance;
}

_VelmVec2 VelmLineVec2Make(_VelmPoint a, _VelmPoint b) { return {Sub(b.x, a.x), Sub(b.y, a.y)}; }

_VelmVec2F VelmLineVec2FMake(_VelmPointF a, _VelmPointF b) { return {b.x - a.x, b.y - a.y}; }

// (x, y) becomes (-y, x) and is then scaled to unit length: (3, 0) gives (0, 3) and then (0, 1).
_VelmVec2F VelmLineVec2FNormal(_VelmVec2F v) { return DivideByLength({-v.y, v.x}); }

// Containment and lines.

bool VelmPointInRect(_VelmPoint p, _VelmRect r) {
  // The right and bottom bounds are the last pixel, x + width - 1, formed in 64 bits; a rect with
  // x 2 and width 3 holds x from 2 to 4, and a width of 0 holds nothing.
  return r.x <= p.x && p.x <= int64_t(r.x) + r.width - 1 && r.y <= p.y &&
         p.y <= int64_t(r.y) + r.height - 1;
}

bool VelmPointFInRectF(_VelmPointF p, _VelmRectF r) {
  // Half-open: the right and bottom edges are excluded.
  return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

bool VelmPointFInRectFArea(_VelmPointF p, _VelmRectF r, float tolerance) {
  // Closed, and widened by tolerance on every side; a negative tolerance shrinks it.
  return r.x - tolerance <= p.x && p.x <= r.x + r.width + tolerance && r.y - tolerance <= p.y &&
         p.y <= r.y + r.height + tolerance;
}

bool VelmPointOnLine(_VelmPoint p, _VelmPoint a, _VelmPoint b) {
  // An exact cross-product test in 64 bits for the infinite line through a and b, not the segment;
  // when a equals b both sides are 0 and every point counts as on it.
  const int64_t lhs = (int64_t(p.x) - a.x) * (int64_t(b.y) - a.y);
  const int64_t rhs = (int64_t(p.y) - a.y) * (int64_t(b.x) - a.x);
  return lhs == rhs;
}

bool VelmPointFOnLineF(_VelmPointF p, _VelmPointF a, _VelmPointF b) {
  const float cross = (p.x - a.x) * (b.y - a.y) - (p.y - a.y) * (b.x - a.x);
  // Like the integer test, this checks against the infinite line, within 0.001.
  return std::fabs(cross) <= kLineTolerance;
}

// Distance from p to the segment from a to b: the distance to b when p lies past b, to a when p
// lies before a, and otherwise the perpendicular distance.
float VelmPointFDistanceFromPointToLine(_VelmPointF a, _VelmPointF b, _VelmPointF p) {
  // The endpoint tests and the perpendicular distance use the differences truncated
  // toward zero to integers.
  const int64_t abx = VelmSaturateToInt32(b.x - a.x), aby = VelmSaturateToInt32(b.y - a.y);
  const int64_t bpx = VelmSaturateToInt32(p.x - b.x), bpy = VelmSaturateToInt32(p.y - b.y);
  const int64_t apx = VelmSaturateToInt32(p.x - a.x), apy = VelmSaturateToInt32(p.y - a.y);
  // A positive dot product of (p - b) with (b - a) means p lies beyond b.
  if (bpx * abx + bpy * aby > 0) {
    return VelmPointFDistance(p, b);
  }
  // A negative dot product of (p - a) with (b - a) means p lies before a.
  if (apx * abx + apy * aby < 0) {
    return VelmPointFDistance(p, a);
  }
  const double length = std::sqrt(double(abx) * double(abx) + double(aby) * double(aby));
  if (length == 0.0) {
    // A segment shorter than one unit has no direction: the distance is to its start.
    return VelmPointFDistance(p, a);
  }
  // Example: a (0, 0), b (4, 0), p (2, 3): both end tests fail, length is 4, the cross product is
  // 4 * 3 - 0 * 2 = 12, and the distance is 3.
  const double cross = double(abx) * double(apy) - double(aby) * double(apx);
  return float(std::fabs(cross) / length);
}

// Triangles.

int32_t VelmTriangleArea(_VelmTriangle t) {
  // Twice the signed area, with every product formed in 64 bits.
  const int64_t twice = (int64_t(t.p0.y) - t.p1.y) * (int64_t(t.p2.x) - t.p0.x) +
                        (int64_t(t.p0.y) - t.p2.y) * (int64_t(t.p0.x) - t.p1.x);
  // Half the magnitude, truncated: (0, 0), (4, 0), (0, 3) gives twice = 12 and an area of 6, while
  // (0, 0), (1, 0), (0, 1) gives 0.5 and then 0.
  return VelmSaturateToInt32(std::fabs(double(twice) * 0.5));
}

// Because the area is truncated, any triangle with an area below 1 counts as empty.
bool VelmTriangleIsEmpty(_VelmTriangle t) { return VelmTriangleArea(t) == 0; }

float VelmTriangleFArea(_VelmTriangleF t) {
  const _VelmPointF d2 = SubF(t.p0, t.p2);
  const _VelmPointF d1 = SubF(t.p0, t.p1);
  // The same formula in float, with no truncation.
  return std::fabs((d2.y * d1.x - d1.y * d2.x) * 0.5f);
}

bool VelmTriangleFIsEmpty(_VelmTriangleF t) { return VelmTriangleFArea(t) <= kDivisionTolerance; }

bool VelmPointFInTriangle(_VelmPointF p, _VelmTriangleF t) {
  const float d1 = Cross(SubF(p, t.p1), SubF(t.p0, t.p1));
  const float d2 = Cross(SubF(p, t.p2), SubF(t.p1, t.p2));
  const float d3 = Cross(SubF(p, t.p0), SubF(t.p2, t.p0));
  // Each sign tells on which side of an edge p lies; zeros count for neither side.
  const bool negative = d1 < 0.0f || d2 < 0.0f || d3 < 0.0f;
  const bool positive = d1 > 0.0f || d2 > 0.0f || d3 > 0.0f;
  // Inside, or on an edge, when no two signs disagree, whichever way the triangle winds.
  return !(negative && positive);
}

// Preview scene.

VelmPreviewScene VelmPreviewSceneIdentity() { return {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f}; }

// A null scene is ignored, and both axes get the same magnification.
void VelmPreviewSceneSetMag(VelmPreviewScene* scene, float mag) {
  if (scene == nullptr) {
    return;
  }
  scene->magX = mag;
  scene->magY = mag;
}

void VelmPreviewSceneNormalizeToMag(VelmPreviewScene* scene, float magX, float magY) {
  // A zero magnification has no scale to normalise to.
  if (scene == nullptr || magX == 0.0f || magY == 0.0f) {
    return;
  }
  // Each factor is the old magnification over the new one, which keeps x * magX unchanged: x 10 at
  // mag 2 becomes x 20 at mag 1.
  const float fx = scene->magX / magX;
  const float fy = scene->magY / magY;
  scene->x *= fx;
  scene->width *= fx;
  scene->y *= fy;
  scene->height *= fy;
  scene->magX = magX;
  scene->magY = magY;
}

int32_t VelmPreviewSceneGetTopRow(const VelmPreviewScene* scene) {
  // Example: y 10.3 at mag 2 gives 20.6 + 0.5 = 21.1, truncated to row 21.
  return scene == nullptr ? 0 : Round(scene->y * scene->magY);
}

int32_t VelmPreviewSceneGetBottomRow(const VelmPreviewScene* scene) {
  return scene == nullptr ? 0 : Round((scene->y + scene->height) * scene->magY);
}

int32_t VelmPreviewSceneGetLeftCol(const VelmPreviewScene* scene) {
  return scene == nullptr ? 0 : Round(scene->x * scene->magX);
}

int32_t VelmPreviewSceneGetRightCol(const VelmPreviewScene* scene) {
  return scene == nullptr ? 0 : Round((scene->x + scene->width) * scene->magX);
}

int32_t VelmPreviewSceneGetNumRows(const VelmPreviewScene* scene) {
  // The count comes from the rounded edges, not from the rounded height: y 0.3 and height 1.4 at
  // mag 1 give rows 0 and 2, so 2 rows, while the height alone would round to 1.
  return Sub(VelmPreviewSceneGetBottomRow(scene), VelmPreviewSceneGetTopRow(scene));
}

int32_t VelmPreviewSceneGetNumCols(const VelmPreviewScene* scene) {
  return Sub(VelmPreviewSceneGetRightCol(scene), VelmPreviewSceneGetLeftCol(scene));
}

_VelmRect VelmPreviewSceneGetVelmRect(const VelmPreviewScene* scene) {
  // In the order left, top, columns, rows; a null scene gives all zeros.
  return {VelmPreviewSceneGetLeftCol(scene), VelmPreviewSceneGetTopRow(scene),
          VelmPreviewSceneGetNumCols(scene), VelmPreviewSceneGetNumRows(scene)};
}

bool VelmPreviewSceneIsEqual(const VelmPreviewScene* a, const VelmPreviewScene* b) {
  // Two nulls are equal and a single null is not; the fields below are compared exactly, with no
  // tolerance.
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return a->x == b->x && a->y == b->y && a->width == b->width && a->height == b->height &&
         a->magX == b->magX && a->magY == b->magY;
}

// Orientation.

VelmOrientation VelmOrientationIdentity() { return {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}; }

bool VelmOrientationEqual(const VelmOrientation* a, const VelmOrientation* b) {
  // The same null rules and exact comparison as VelmPreviewSceneIsEqual.
  if (a == nullptr || b == nullptr) {
    return a == b;
  }
  return a->translateX == b->translateX && a->translateY == b->translateY &&
         a->scaleX == b->scaleX && a->scaleY == b->scaleY && a->rotation == b->rotation &&
         a->shearX == b->shearX && a->shearY == b->shearY;
}

// Mapping between frames and through matrices.

_VelmPointF VelmPointFCreateResIndependent(_VelmPointF p, _VelmRectF frame) {
  // Maps the frame onto 0 to 1: p (15, 20) in the frame (10, 10, 10, 20) gives (0.5, 0.5).
  return {(p.x - frame.x) / frame.width, (p.y - frame.y) / frame.height};
}

_VelmPointF VelmPointFFromResIndependent(_VelmPointF p, _VelmRectF frame) {
  // The inverse of VelmPointFCreateResIndependent for the same frame.
  return {p.x * frame.width + frame.x, p.y * frame.height + frame.y};
}

_VelmPointF VelmPointFCreateMappedPoint(_VelmPointF p, _VelmRectF from, _VelmRectF to) {
  // Applies VelmPointFCreateResIndependent with from and then VelmPointFFromResIndependent with
  // to.
  return {(p.x - from.x) / from.width * to.width + to.x, (p.y - from.y) / from.height * to.height + to.y};
}

_VelmPointF VelmMatrix4x4FMapVelmPointF(_VelmPointF p, _VelmMatrix4x4F m) { return Map(p.x, p.y, m); }

_VelmRectF VelmMatrix4x4FMapVelmRectF(_VelmRectF r, _VelmMatrix4x4F m) {
  // All four corners are mapped, because a rotation or a perspective can move any corner to any
  // side.
  const _VelmPointF corners[4] = {Map(r.x, r.y, m), Map(r.x + r.width, r.y, m),
                                  Map(r.x, r.y + r.height, m), Map(r.x + r.width, r.y + r.height, m)};
  // The bounds start at the first corner; visiting it again in the loop changes nothing.
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const _VelmPointF& c : corners) {
    minX = std::min(minX, c.x);
    maxX = std::max(maxX, c.x);
    minY = std::min(minY, c.y);
    maxY = std::max(maxY, c.y);
  }
  // The axis-aligned box that encloses every mapped corner.
  return {minX, minY, maxX - minX, maxY - minY};
}
