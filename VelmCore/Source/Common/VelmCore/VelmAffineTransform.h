#pragma once
// Two-dimensional affine mappings: x' = a*x + b*y + tx, y' = c*x + d*y + ty. Values in and
// out, single precision, no allocation, no failure, callable from any thread.
#include "VelmCoreExport.h"
#include "VelmGeometryTypes.h"

struct VelmAffineTransform {
  float a;
  float b;
  float c;
  float d;
  float tx;
  float ty;
};

VELM_EXTERN_C_BEGIN

// Scale by (scaleX, scaleY), then rotate by angle degrees, both about (centerX, centerY),
// then translate by (translateX, translateY).
VELM_EXPORT VelmAffineTransform VelmAffineTransformMake(float angle, float scaleX, float scaleY, float centerX,
                                                        float centerY, float translateX, float translateY);
// {1, -0, 0, 1, 0, 0}: bit for bit what Make gives for no rotation, unit scales and no offsets.
VELM_EXPORT VelmAffineTransform VelmAffineTransformIdentity(void);
// Rotates (whole degrees) and flips src, then scales it so that the bounding box of the
// result spans dst (fill: covers dst keeping the aspect ratio), times factorX and factorY;
// the centre of src lands on the centre of dst.
VELM_EXPORT VelmAffineTransform VelmAffineTransformMakeResize(_VelmRect src, _VelmRect dst, bool flipHorizontal,
                                                              bool flipVertical, int32_t rotation, bool fill,
                                                              float factorX, float factorY);
VELM_EXPORT VelmAffineTransform VelmAffineTransformMakeResizeF(_VelmRectF src, _VelmRectF dst, bool flipHorizontal,
                                                               bool flipVertical, int32_t rotation, bool fill,
                                                               float factorX, float factorY);
// Integer bounding box of the mapped rectangle; edges within 1/256 of a whole number
// count as lying on it.
VELM_EXPORT _VelmRect VelmAffineTransformTransformRect(_VelmRect rect, VelmAffineTransform t);
// Bounding box of the mapped rectangle, bounded by +-1e10.
VELM_EXPORT _VelmRectF VelmAffineTransformTransformRectF(_VelmRectF rect, VelmAffineTransform t);
// The mapping that applies second, then first.
VELM_EXPORT VelmAffineTransform VelmAffineTransformConcat(VelmAffineTransform first, VelmAffineTransform second);
// The inverse; a singular transform gives non-finite entries (test the determinant first).
VELM_EXPORT VelmAffineTransform VelmAffineTransformInvert(VelmAffineTransform t);
VELM_EXPORT _VelmPointF VelmAffineTransformTransformPointF(_VelmPointF point, VelmAffineTransform t);

VELM_EXTERN_C_END
