/*
 * Declares the exported C rectangle interface in two models. _VelmRect counts whole pixels, so its
 * far edge is the last pixel inside; _VelmRectF has continuous edges at x + width. Conversions
 * from float to integer floor or truncate, and they saturate at the 32-bit limits instead of
 * overflowing. Functions named with RectF or SizeF work on the float records.
 */
#pragma once
// Flat functions on integer and float rectangles and sizes. All are pure: records
// in and out by value, no allocation, no logging.
#include "VelmCoreExport.h"
#include "VelmGeometryTypes.h"

VELM_EXTERN_C_BEGIN

// Construction and conversion.
VELM_EXPORT _VelmRect VelmRectMake(int32_t x, int32_t y, int32_t width, int32_t height);
VELM_EXPORT _VelmRectF VelmRectFMake(float x, float y, float width, float height);
VELM_EXPORT _VelmSize VelmSizeMake(int32_t width, int32_t height);
VELM_EXPORT _VelmSizeF VelmSizeFMake(float width, float height);
VELM_EXPORT _VelmRectF VelmRectFMakeWithBounds(float x0, float y0, float x1, float y1);
VELM_EXPORT _VelmRectF VelmRectToVelmRectF(_VelmRect r);
// Floors the edges, not the size, so the width may exceed floor(width) by one.
VELM_EXPORT _VelmRect VelmRectFToVelmRectISQ(_VelmRectF r);
VELM_EXPORT _VelmRectF VelmRectFToVelmRectFISQ(_VelmRectF r);
VELM_EXPORT _VelmSize VelmSizeFToVelmSize(_VelmSizeF s);
VELM_EXPORT _VelmVec4F VelmRectFToVelmVec4F(_VelmRectF r);
VELM_EXPORT _VelmQuad VelmRectFToVelmQuad(_VelmRectF r);

// Comparison and tests.
VELM_EXPORT bool VelmRectEqual(_VelmRect a, _VelmRect b);
VELM_EXPORT bool VelmSizeEqual(_VelmSize a, _VelmSize b);
// Uses a per-component tolerance of 0.001.
VELM_EXPORT bool VelmRectFEqual(_VelmRectF a, _VelmRectF b);
VELM_EXPORT bool VelmRectFEqual2(_VelmRectF a, _VelmRectF b, float tolerance);
VELM_EXPORT bool VelmFloatsEqual(float a, float b, float tolerance);
// An integer rectangle is empty only at zero width or height; a float rectangle is empty at or
// below 0.00001, negatives included.
VELM_EXPORT bool VelmRectEmpty(_VelmRect r);
VELM_EXPORT bool VelmRectFEmpty(_VelmRectF r);
// Both special tests need an exact match with the rectangle that the matching function below
// returns.
VELM_EXPORT bool VelmRectFIsInfinite(_VelmRectF r);
VELM_EXPORT bool VelmRectFIsAtInfinity(_VelmRectF r);
VELM_EXPORT bool VelmRectInRect(_VelmRect a, _VelmRect b);
VELM_EXPORT bool VelmRectFInRect(_VelmRectF a, _VelmRectF b);
// Bits 8, 4, 2 and 1 mark a's left, top, right and bottom edges lying on or inside b's; 15 means a
// is contained.
VELM_EXPORT int VelmRectFOutcode(_VelmRectF a, _VelmRectF b);

// The two special float rectangles.
VELM_EXPORT _VelmRectF VelmRectFInfinite();
VELM_EXPORT _VelmRectF VelmRectFAtInfinity();

// Edges and corners: integer rectangles use the last pixel inside, float
// rectangles the far edge.
VELM_EXPORT int32_t VelmRectGetMinX(_VelmRect r);
VELM_EXPORT int32_t VelmRectGetMinY(_VelmRect r);
VELM_EXPORT int32_t VelmRectGetMaxX(_VelmRect r);
VELM_EXPORT int32_t VelmRectGetMaxY(_VelmRect r);
VELM_EXPORT int32_t VelmRectLeft(_VelmRect r);
VELM_EXPORT int32_t VelmRectTop(_VelmRect r);
VELM_EXPORT int32_t VelmRectRight(_VelmRect r);
VELM_EXPORT int32_t VelmRectBottom(_VelmRect r);
VELM_EXPORT _VelmPoint VelmRectTopLeft(_VelmRect r);
VELM_EXPORT _VelmPoint VelmRectTopRight(_VelmRect r);
VELM_EXPORT _VelmPoint VelmRectBottomRight(_VelmRect r);
VELM_EXPORT _VelmPoint VelmRectBottomLeft(_VelmRect r);
VELM_EXPORT float VelmRectFGetMinX(_VelmRectF r);
VELM_EXPORT float VelmRectFGetMinY(_VelmRectF r);
VELM_EXPORT float VelmRectFGetMaxX(_VelmRectF r);
VELM_EXPORT float VelmRectFGetMaxY(_VelmRectF r);
VELM_EXPORT float VelmRectFLeft(_VelmRectF r);
VELM_EXPORT float VelmRectFTop(_VelmRectF r);
VELM_EXPORT float VelmRectFRight(_VelmRectF r);
VELM_EXPORT float VelmRectFBottom(_VelmRectF r);
VELM_EXPORT _VelmPointF VelmRectFTopLeft(_VelmRectF r);
VELM_EXPORT _VelmPointF VelmRectFTopRight(_VelmRectF r);
VELM_EXPORT _VelmPointF VelmRectFBottomRight(_VelmRectF r);
VELM_EXPORT _VelmPointF VelmRectFBottomLeft(_VelmRectF r);
VELM_EXPORT _VelmPoint VelmRectGetCenter(_VelmRect r);
VELM_EXPORT _VelmPointF VelmRectFCenter(_VelmRectF r);

// Combination.
VELM_EXPORT _VelmRect VelmRectIntersect(_VelmRect a, _VelmRect b);
VELM_EXPORT _VelmRectF VelmRectFIntersect(_VelmRectF a, _VelmRectF b);
// An empty input is ignored and the other input is returned.
VELM_EXPORT _VelmRect VelmRectSupersect(_VelmRect a, _VelmRect b);
VELM_EXPORT _VelmRectF VelmRectFSupersect(_VelmRectF a, _VelmRectF b);
// An empty rectangle is returned as is.
VELM_EXPORT _VelmRectF VelmRectFSupersectWithPointF(_VelmRectF r, _VelmPointF p);
VELM_EXPORT _VelmRect VelmRectInset(_VelmRect r, int32_t left, int32_t top, int32_t right, int32_t bottom);
VELM_EXPORT _VelmRectF VelmRectFInset(_VelmRectF r, float left, float top, float right, float bottom);
VELM_EXPORT _VelmRect VelmRectOutset(_VelmRect r, int32_t d);
VELM_EXPORT _VelmRectF VelmRectFOutset(_VelmRectF r, float d);
VELM_EXPORT _VelmRect VelmRectScale(_VelmRect r, float s);
VELM_EXPORT _VelmRectF VelmRectFScale(_VelmRectF r, float s);
VELM_EXPORT _VelmRectF VelmRectFScaleD(_VelmRectF r, double s);
VELM_EXPORT _VelmRectF VelmRectFZoom(_VelmRectF r, float from, float to);
VELM_EXPORT _VelmSizeF VelmSizeFZoom(_VelmSizeF s, float from, float to);

// Fitting and scaling.
VELM_EXPORT _VelmRect VelmRectFitInRectProportional(_VelmRect src, _VelmRect dst);
VELM_EXPORT _VelmRectF VelmRectFFitInRectProportional(_VelmRectF src, _VelmRectF dst);
// The clamped form never exceeds 1; NoClamp returns the smaller per-axis ratio b / a as is.
VELM_EXPORT float VelmRectFCalcScaleFactor(_VelmRectF a, _VelmRectF b);
VELM_EXPORT float VelmRectCalcScaleFactor(_VelmRect a, _VelmRect b);
VELM_EXPORT float VelmRectFCalcScaleFactorNoClamp(_VelmRectF a, _VelmRectF b);

// Mapping between frames.
VELM_EXPORT _VelmRectF VelmRectFCreateResIndependent(_VelmRectF frame, _VelmRectF r);
VELM_EXPORT _VelmRectF VelmRectFFromResIndependent(_VelmRectF frame, _VelmRectF r);
VELM_EXPORT _VelmRectF VelmRectFCreateMappedRectF(_VelmRectF r, _VelmRectF from, _VelmRectF to);

VELM_EXTERN_C_END
