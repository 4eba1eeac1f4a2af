#include "VelmAffineTransform.h"

#include <cmath>

#include "VelmRect.h"

namespace {

// Degrees to radians in double precision, rounded to float.
float Radians(double degrees) { return static_cast<float>(degrees * 3.141592653589793 / 180.0); }

struct Box {
  float minX = 1e10f, minY = 1e10f, maxX = -1e10f, maxY = -1e10f;
  void Add(float x, float y, const VelmAffineTransform& t) {
    const float mx = (t.a * x + t.b * y) + t.tx;
    const float my = (t.c * x + t.d * y) + t.ty;
    if (mx < minX) minX = mx;
    if (mx > maxX) maxX = mx;
    if (my < minY) minY = my;
    if (my > maxY) maxY = my;
  }
};

}  // namespace

VelmAffineTransform VelmAffineTransformMake(float angle, float scaleX, float scaleY, float centerX, float centerY,
                                            float translateX, float translateY) {
  float s = 0, k = 0;
  sincosf(Radians(angle), &s, &k);
  VelmAffineTransform t;
  t.a = k * scaleX;
  t.b = (-scaleY) * s;
  t.c = scaleX * s;
  t.d = k * scaleY;
  t.tx = ((translateX + centerX) - t.a * centerX) - t.b * centerY;
  t.ty = ((translateY + centerY) - t.c * centerX) - t.d * centerY;
  return t;
}

VelmAffineTransform VelmAffineTransformIdentity(void) { return VelmAffineTransform{1.0f, -0.0f, 0.0f, 1.0f, 0.0f, 0.0f}; }

VelmAffineTransform VelmAffineTransformMakeResize(_VelmRect src, _VelmRect dst, bool flipHorizontal, bool flipVertical,
                                                  int32_t rotation, bool fill, float factorX, float factorY) {
  return VelmAffineTransformMakeResizeF(VelmRectToVelmRectF(src), VelmRectToVelmRectF(dst), flipHorizontal,
                                        flipVertical, rotation, fill, factorX, factorY);
}

VelmAffineTransform VelmAffineTransformMakeResizeF(_VelmRectF src, _VelmRectF dst, bool flipHorizontal,
                                                   bool flipVertical, int32_t rotation, bool fill, float factorX,
                                                   float factorY) {
  const float gx = flipHorizontal ? -1.0f : 1.0f;
  const float gy = flipVertical ? -1.0f : 1.0f;
  float s = 0, k = 0;
  sincosf(Radians(rotation), &s, &k);
  const VelmAffineTransform turn{gx * k, -gx * s, gy * s, gy * k, 0.0f, 0.0f};
  const _VelmRectF box = VelmAffineTransformTransformRectF(src, turn);
  float sx = (factorX * dst.width) / box.width;
  float sy = (factorY * dst.height) / box.height;
  if (fill) {
    const float larger = sy > sx ? sy : sx;
    sx = larger;
    sy = larger;
  }
  VelmAffineTransform t;
  t.a = sx * turn.a;
  t.b = sx * turn.b;
  t.c = sy * turn.c;
  t.d = sy * turn.d;
  t.tx = (dst.width * 0.5f + dst.x) - (box.width * 0.5f + box.x) * sx;
  t.ty = (dst.height * 0.5f + dst.y) - (box.height * 0.5f + box.y) * sy;
  return t;
}

_VelmRect VelmAffineTransformTransformRect(_VelmRect rect, VelmAffineTransform t) {
  // Far edges in 32-bit integer arithmetic (wrapping like the hardware), then to float.
  const int32_t right = static_cast<int32_t>(static_cast<uint32_t>(rect.x) + static_cast<uint32_t>(rect.width));
  const int32_t bottom = static_cast<int32_t>(static_cast<uint32_t>(rect.y) + static_cast<uint32_t>(rect.height));
  const float x0 = static_cast<float>(rect.x), y0 = static_cast<float>(rect.y);
  const float x1 = static_cast<float>(right), y1 = static_cast<float>(bottom);
  Box box;
  box.Add(x0, y0, t);
  box.Add(x0, y1, t);
  box.Add(x1, y0, t);
  box.Add(x1, y1, t);
  constexpr float kSlack = 0.00390625f;
  const long left = lrintf(floorf(box.minX + kSlack));
  const long top = lrintf(floorf(box.minY + kSlack));
  const long far = lrintf(ceilf(box.maxX - kSlack));
  const long low = lrintf(ceilf(box.maxY - kSlack));
  return _VelmRect{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(far - left),
                   static_cast<int32_t>(low - top)};
}

_VelmRectF VelmAffineTransformTransformRectF(_VelmRectF rect, VelmAffineTransform t) {
  const float x1 = rect.x + rect.width, y1 = rect.y + rect.height;
  Box box;
  box.Add(rect.x, rect.y, t);
  box.Add(rect.x, y1, t);
  box.Add(x1, rect.y, t);
  box.Add(x1, y1, t);
  return _VelmRectF{box.minX, box.minY, box.maxX - box.minX, box.maxY - box.minY};
}

VelmAffineTransform VelmAffineTransformConcat(VelmAffineTransform first, VelmAffineTransform second) {
  const float f[2][2] = {{first.a, first.b}, {first.c, first.d}};
  const float g[2][2] = {{second.a, second.b}, {second.c, second.d}};
  float m[2][2];
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      float sum = 0.0f;
      sum += f[i][0] * g[0][j];
      sum += f[i][1] * g[1][j];
      m[i][j] = sum;
    }
  }
  const float ft[2] = {first.tx, first.ty};
  float t[2];
  for (int i = 0; i < 2; ++i) t[i] = ft[i] + f[i][0] * second.tx + f[i][1] * second.ty;
  return VelmAffineTransform{m[0][0], m[0][1], m[1][0], m[1][1], t[0], t[1]};
}

VelmAffineTransform VelmAffineTransformInvert(VelmAffineTransform t) {
  const float det = t.a * t.d - t.b * t.c;
  const float r = 1.0f / det;
  VelmAffineTransform inv;
  inv.a = t.d * r;
  inv.b = -t.b * r;
  inv.c = -t.c * r;
  inv.d = t.a * r;
  inv.tx = -(inv.a * t.tx + inv.b * t.ty);
  inv.ty = -(inv.c * t.tx + inv.d * t.ty);
  return inv;
}

_VelmPointF VelmAffineTransformTransformPointF(_VelmPointF point, VelmAffineTransform t) {
  return _VelmPointF{(t.a * point.x + t.b * point.y) + t.tx, (t.c * point.x + t.d * point.y) + t.ty};
}
