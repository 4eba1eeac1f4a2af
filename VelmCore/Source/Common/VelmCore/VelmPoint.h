#pragma once
// Flat functions on points, vectors, triangles, preview scenes, orientations and
// 4x4 mappings. All are pure: records by value, no allocation, no logging.
#include "VelmCoreExport.h"
#include "VelmGeometryTypes.h"

VELM_EXTERN_C_BEGIN

// Construction and conversion.
VELM_EXPORT _VelmPoint VelmPointMake(int32_t x, int32_t y);
VELM_EXPORT _VelmPointF VelmPointFMake(float x, float y);
VELM_EXPORT _VelmVec2 VelmVec2Make(int32_t x, int32_t y);
VELM_EXPORT _VelmVec2F VelmVec2FMake(float x, float y);
VELM_EXPORT _VelmVec3 VelmVec3Make(int32_t x, int32_t y, int32_t z);
VELM_EXPORT _VelmVec3F VelmVec3FMake(float x, float y, float z);
VELM_EXPORT _VelmVec4 VelmVec4Make(int32_t x, int32_t y, int32_t z, int32_t w);
VELM_EXPORT _VelmVec4F VelmVec4FMake(float x, float y, float z, float w);
VELM_EXPORT _VelmTriangle VelmTriangleMake(_VelmPoint p0, _VelmPoint p1, _VelmPoint p2);
VELM_EXPORT _VelmTriangleF VelmTriangleFMake(_VelmPointF p0, _VelmPointF p1, _VelmPointF p2);
VELM_EXPORT _VelmPointF VelmPointToVelmPointF(_VelmPoint p);
VELM_EXPORT _VelmPoint VelmPointFToVelmPointISQ(_VelmPointF p);
VELM_EXPORT _VelmPointF VelmPointFToVelmPointFISQ(_VelmPointF p);

// Arithmetic.
VELM_EXPORT _VelmPoint VelmPointAdd(_VelmPoint a, _VelmPoint b);
VELM_EXPORT _VelmPointF VelmPointFAdd(_VelmPointF a, _VelmPointF b);
VELM_EXPORT _VelmVec2 VelmVec2Add(_VelmVec2 a, _VelmVec2 b);
VELM_EXPORT _VelmVec2F VelmVec2FAdd(_VelmVec2F a, _VelmVec2F b);
VELM_EXPORT _VelmPoint VelmPointSub(_VelmPoint a, _VelmPoint b);
VELM_EXPORT _VelmPointF VelmPointFSub(_VelmPointF a, _VelmPointF b);
VELM_EXPORT _VelmVec2 VelmVec2Sub(_VelmVec2 a, _VelmVec2 b);
VELM_EXPORT _VelmVec2F VelmVec2FSub(_VelmVec2F a, _VelmVec2F b);
VELM_EXPORT _VelmPoint VelmPointMul(_VelmPoint a, _VelmPoint b);
VELM_EXPORT _VelmPointF VelmPointFMul(_VelmPointF a, _VelmPointF b);
VELM_EXPORT _VelmVec2 VelmVec2Mul(_VelmVec2 a, _VelmVec2 b);
VELM_EXPORT _VelmVec2F VelmVec2FMul(_VelmVec2F a, _VelmVec2F b);
VELM_EXPORT _VelmPoint VelmPointDiv(_VelmPoint a, _VelmPoint b);
VELM_EXPORT _VelmVec2 VelmVec2Div(_VelmVec2 a, _VelmVec2 b);
VELM_EXPORT _VelmPointF VelmPointFDiv(_VelmPointF a, _VelmPointF b);
VELM_EXPORT _VelmVec2F VelmVec2FDiv(_VelmVec2F a, _VelmVec2F b);
VELM_EXPORT _VelmPointF VelmPointFScale(_VelmPointF p, float s);
VELM_EXPORT _VelmPointF VelmPointFZoom(_VelmPointF p, float from, float to);
VELM_EXPORT _VelmPointF VelmPointFMidPoint(_VelmPointF a, _VelmPointF b);
VELM_EXPORT bool VelmPointEqual(_VelmPoint a, _VelmPoint b);
VELM_EXPORT bool VelmPointFEqual(_VelmPointF a, _VelmPointF b);
VELM_EXPORT float VelmPointDistance(_VelmPoint a, _VelmPoint b);
VELM_EXPORT float VelmPointFDistance(_VelmPointF a, _VelmPointF b);
VELM_EXPORT float VelmPointFDistance2(_VelmPointF a, _VelmPointF b);
VELM_EXPORT int32_t VelmVec2Determinant(_VelmVec2 a, _VelmVec2 b);
VELM_EXPORT float VelmVec2FDeterminant(_VelmVec2F a, _VelmVec2F b);
VELM_EXPORT float VelmVec2FCross(_VelmVec2F a, _VelmVec2F b);
VELM_EXPORT float VelmVec2FDot(_VelmVec2F a, _VelmVec2F b);
VELM_EXPORT float VelmVec2FLength(_VelmVec2F v);
VELM_EXPORT _VelmVec2F VelmVec2FNorm(_VelmVec2F v);
VELM_EXPORT bool VelmVec2FIsZero(_VelmVec2F v);
VELM_EXPORT bool VelmVec2FIsInfinite(_VelmVec2F v);
VELM_EXPORT _VelmVec2 VelmLineVec2Make(_VelmPoint a, _VelmPoint b);
VELM_EXPORT _VelmVec2F VelmLineVec2FMake(_VelmPointF a, _VelmPointF b);
VELM_EXPORT _VelmVec2F VelmLineVec2FNormal(_VelmVec2F v);

// Containment and lines.
VELM_EXPORT bool VelmPointInRect(_VelmPoint p, _VelmRect r);
VELM_EXPORT bool VelmPointFInRectF(_VelmPointF p, _VelmRectF r);
VELM_EXPORT bool VelmPointFInRectFArea(_VelmPointF p, _VelmRectF r, float tolerance);
VELM_EXPORT bool VelmPointOnLine(_VelmPoint p, _VelmPoint a, _VelmPoint b);
VELM_EXPORT bool VelmPointFOnLineF(_VelmPointF p, _VelmPointF a, _VelmPointF b);
VELM_EXPORT float VelmPointFDistanceFromPointToLine(_VelmPointF a, _VelmPointF b, _VelmPointF p);

// Triangles.
VELM_EXPORT int32_t VelmTriangleArea(_VelmTriangle t);
VELM_EXPORT bool VelmTriangleIsEmpty(_VelmTriangle t);
VELM_EXPORT float VelmTriangleFArea(_VelmTriangleF t);
VELM_EXPORT bool VelmTriangleFIsEmpty(_VelmTriangleF t);
VELM_EXPORT bool VelmPointFInTriangle(_VelmPointF p, _VelmTriangleF t);

// Preview scene. Null scene pointers are ignored (getters answer 0).
VELM_EXPORT VelmPreviewScene VelmPreviewSceneIdentity();
VELM_EXPORT void VelmPreviewSceneSetMag(VelmPreviewScene* scene, float mag);
VELM_EXPORT void VelmPreviewSceneNormalizeToMag(VelmPreviewScene* scene, float magX, float magY);
VELM_EXPORT int32_t VelmPreviewSceneGetTopRow(const VelmPreviewScene* scene);
VELM_EXPORT int32_t VelmPreviewSceneGetBottomRow(const VelmPreviewScene* scene);
VELM_EXPORT int32_t VelmPreviewSceneGetLeftCol(const VelmPreviewScene* scene);
VELM_EXPORT int32_t VelmPreviewSceneGetRightCol(const VelmPreviewScene* scene);
VELM_EXPORT int32_t VelmPreviewSceneGetNumRows(const VelmPreviewScene* scene);
VELM_EXPORT int32_t VelmPreviewSceneGetNumCols(const VelmPreviewScene* scene);
VELM_EXPORT _VelmRect VelmPreviewSceneGetVelmRect(const VelmPreviewScene* scene);
VELM_EXPORT bool VelmPreviewSceneIsEqual(const VelmPreviewScene* a, const VelmPreviewScene* b);

// Orientation.
VELM_EXPORT VelmOrientation VelmOrientationIdentity();
VELM_EXPORT bool VelmOrientationEqual(const VelmOrientation* a, const VelmOrientation* b);

// Mapping between frames and through matrices.
VELM_EXPORT _VelmPointF VelmPointFCreateResIndependent(_VelmPointF p, _VelmRectF frame);
VELM_EXPORT _VelmPointF VelmPointFFromResIndependent(_VelmPointF p, _VelmRectF frame);
VELM_EXPORT _VelmPointF VelmPointFCreateMappedPoint(_VelmPointF p, _VelmRectF from, _VelmRectF to);
VELM_EXPORT _VelmPointF VelmMatrix4x4FMapVelmPointF(_VelmPointF p, _VelmMatrix4x4F m);
VELM_EXPORT _VelmRectF VelmMatrix4x4FMapVelmRectF(_VelmRectF r, _VelmMatrix4x4F m);

VELM_EXTERN_C_END
