#pragma once
// Value records of the core's geometry: rectangles, sizes, points, vectors,
// triangles, quads, 4x4 matrices, preview scenes and orientations.
// All are plain data, passed and returned by value.
#include <stdint.h>

// Integer rectangle: origin and size. Functions that speak of a maximum treat the
// far edge as inclusive (the last pixel inside).
struct _VelmRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// Float rectangle: half-open, the far edge is x + width.
struct _VelmRectF {
  float x;
  float y;
  float width;
  float height;
};

struct _VelmSize {
  int32_t width;
  int32_t height;
};

struct _VelmSizeF {
  float width;
  float height;
};

struct _VelmPoint {
  int32_t x;
  int32_t y;
};

struct _VelmPointF {
  float x;
  float y;
};

struct _VelmVec2 {
  int32_t x;
  int32_t y;
};

struct _VelmVec2F {
  float x;
  float y;
};

struct _VelmVec3 {
  int32_t x;
  int32_t y;
  int32_t z;
};

struct _VelmVec3F {
  float x;
  float y;
  float z;
};

struct _VelmVec4 {
  int32_t x;
  int32_t y;
  int32_t z;
  int32_t w;
};

struct _VelmVec4F {
  float x;
  float y;
  float z;
  float w;
};

struct _VelmTriangle {
  _VelmPoint p0;
  _VelmPoint p1;
  _VelmPoint p2;
};

struct _VelmTriangleF {
  _VelmPointF p0;
  _VelmPointF p1;
  _VelmPointF p2;
};

// Four corners, clockwise from the near corner for a quad made from a rectangle.
struct _VelmQuad {
  _VelmPointF p0;
  _VelmPointF p1;
  _VelmPointF p2;
  _VelmPointF p3;
};

// Sixteen floats in rows: m[0..3] is the first row, m[12..15] the last. A point is
// mapped as the row vector (x, y, 0, 1) times the matrix.
struct _VelmMatrix4x4F {
  float m[16];
};

// A view of an image: x, y, width, height in image units at magnification 1, and
// the magnification of the view.
struct VelmPreviewScene {
  float x;
  float y;
  float width;
  float height;
  float magX;
  float magY;
};

// Placement of an image: translation, scale, rotation and shear. The identity is
// (0, 0, 1, 1, 0, 0, 0).
struct VelmOrientation {
  float translateX;
  float translateY;
  float scaleX;
  float scaleY;
  float rotation;
  float shearX;
  float shearY;
};

typedef _VelmRect VelmRect;
typedef _VelmRectF VelmRectF;
typedef _VelmSize VelmSize;
typedef _VelmSizeF VelmSizeF;
typedef _VelmPoint VelmPoint;
typedef _VelmPointF VelmPointF;
typedef _VelmVec2 VelmVec2;
typedef _VelmVec2F VelmVec2F;
typedef _VelmVec3 VelmVec3;
typedef _VelmVec3F VelmVec3F;
typedef _VelmVec4 VelmVec4;
typedef _VelmVec4F VelmVec4F;
typedef _VelmTriangle VelmTriangle;
typedef _VelmTriangleF VelmTriangleF;
typedef _VelmQuad VelmQuad;
typedef _VelmMatrix4x4F VelmMatrix4x4F;

static_assert(sizeof(_VelmRect) == 16, "_VelmRect is four 32-bit integers");
static_assert(sizeof(_VelmPointF) == 8, "_VelmPointF is two floats");
static_assert(sizeof(VelmPreviewScene) == 24, "VelmPreviewScene is six floats");
static_assert(sizeof(VelmOrientation) == 28, "VelmOrientation is seven floats");
