#pragma once
// Flat functions on integer and float rectangles and sizes. All are pure: records
// in and out by value, no allocation, no logging.
#include "VelmGeometryTypes.h"

// Construction and conversion.
_VelmRect VelmRectMake(int32_t x, int32_t y, int32_t width, int32_t height);
_VelmRectF VelmRectFMake(float x, float y, float width, float height);
_VelmSize VelmSizeMake(int32_t width, int32_t height);
_VelmSizeF VelmSizeFMake(float width, float height);
_VelmRectF VelmRectFMakeWithBounds(float x0, float y0, float x1, float y1);
_VelmRectF VelmRectToVelmRectF(_VelmRect r);
_VelmRect VelmRectFToVelmRectISQ(_VelmRectF r);
_VelmRectF VelmRectFToVelmRectFISQ(_VelmRectF r);
_VelmSize VelmSizeFToVelmSize(_VelmSizeF s);
_VelmVec4F VelmRectFToVelmVec4F(_VelmRectF r);
_VelmQuad VelmRectFToVelmQuad(_VelmRectF r);

// Comparison and tests.
bool VelmRectEqual(_VelmRect a, _VelmRect b);
bool VelmSizeEqual(_VelmSize a, _VelmSize b);
bool VelmRectFEqual(_VelmRectF a, _VelmRectF b);
bool VelmRectFEqual2(_VelmRectF a, _VelmRectF b, float tolerance);
bool VelmFloatsEqual(float a, float b, float tolerance);
bool VelmRectEmpty(_VelmRect r);
bool VelmRectFEmpty(_VelmRectF r);
bool VelmRectFIsInfinite(_VelmRectF r);
bool VelmRectFIsAtInfinity(_VelmRectF r);
bool VelmRectInRect(_VelmRect a, _VelmRect b);
bool VelmRectFInRect(_VelmRectF a, _VelmRectF b);
int VelmRectFOutcode(_VelmRectF a, _VelmRectF b);

// The two special float rectangles.
_VelmRectF VelmRectFInfinite();
_VelmRectF VelmRectFAtInfinity();

// Edges and corners: integer rectangles use the last pixel inside, float
// rectangles the far edge.
int32_t VelmRectGetMinX(_VelmRect r);
int32_t VelmRectGetMinY(_VelmRect r);
int32_t VelmRectGetMaxX(_VelmRect r);
int32_t VelmRectGetMaxY(_VelmRect r);
int32_t VelmRectLeft(_VelmRect r);
int32_t VelmRectTop(_VelmRect r);
int32_t VelmRectRight(_VelmRect r);
int32_t VelmRectBottom(_VelmRect r);
_VelmPoint VelmRectTopLeft(_VelmRect r);
_VelmPoint VelmRectTopRight(_VelmRect r);
_VelmPoint VelmRectBottomRight(_VelmRect r);
_VelmPoint VelmRectBottomLeft(_VelmRect r);
float VelmRectFGetMinX(_VelmRectF r);
float VelmRectFGetMinY(_VelmRectF r);
float VelmRectFGetMaxX(_VelmRectF r);
float VelmRectFGetMaxY(_VelmRectF r);
float VelmRectFLeft(_VelmRectF r);
float VelmRectFTop(_VelmRectF r);
float VelmRectFRight(_VelmRectF r);
float VelmRectFBottom(_VelmRectF r);
_VelmPointF VelmRectFTopLeft(_VelmRectF r);
_VelmPointF VelmRectFTopRight(_VelmRectF r);
_VelmPointF VelmRectFBottomRight(_VelmRectF r);
_VelmPointF VelmRectFBottomLeft(_VelmRectF r);
_VelmPoint VelmRectGetCenter(_VelmRect r);
_VelmPointF VelmRectFCenter(_VelmRectF r);

// Combination.
_VelmRect VelmRectIntersect(_VelmRect a, _VelmRect b);
_VelmRectF VelmRectFIntersect(_VelmRectF a, _VelmRectF b);
_VelmRect VelmRectSupersect(_VelmRect a, _VelmRect b);
_VelmRectF VelmRectFSupersect(_VelmRectF a, _VelmRectF b);
_VelmRectF VelmRectFSupersectWithPointF(_VelmRectF r, _VelmPointF p);
_VelmRect VelmRectInset(_VelmRect r, int32_t left, int32_t top, int32_t right, int32_t bottom);
_VelmRectF VelmRectFInset(_VelmRectF r, float left, float top, float right, float bottom);
_VelmRect VelmRectOutset(_VelmRect r, int32_t d);
_VelmRectF VelmRectFOutset(_VelmRectF r, float d);
_VelmRect VelmRectScale(_VelmRect r, float s);
_VelmRectF VelmRectFScale(_VelmRectF r, float s);
_VelmRectF VelmRectFScaleD(_VelmRectF r, double s);
_VelmRectF VelmRectFZoom(_VelmRectF r, float from, float to);
_VelmSizeF VelmSizeFZoom(_VelmSizeF s, float from, float to);

// Fitting and scaling.
_VelmRect VelmRectFitInRectProportional(_VelmRect src, _VelmRect dst);
_VelmRectF VelmRectFFitInRectProportional(_VelmRectF src, _VelmRectF dst);
float VelmRectFCalcScaleFactor(_VelmRectF a, _VelmRectF b);
float VelmRectCalcScaleFactor(_VelmRect a, _VelmRect b);
float VelmRectFCalcScaleFactorNoClamp(_VelmRectF a, _VelmRectF b);

// Mapping between frames.
_VelmRectF VelmRectFCreateResIndependent(_VelmRectF frame, _VelmRectF r);
_VelmRectF VelmRectFFromResIndependent(_VelmRectF frame, _VelmRectF r);
_VelmRectF VelmRectFCreateMappedRectF(_VelmRectF r, _VelmRectF from, _VelmRectF to);
