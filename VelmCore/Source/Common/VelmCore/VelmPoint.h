#pragma once
// Flat functions on points, vectors, triangles, preview scenes, orientations and
// 4x4 mappings. All are pure: records by value, no allocation, no logging.
#include "VelmGeometryTypes.h"

// Construction and conversion.
_VelmPoint VelmPointMake(int32_t x, int32_t y);
_VelmPointF VelmPointFMake(float x, float y);
_VelmVec2 VelmVec2Make(int32_t x, int32_t y);
_VelmVec2F VelmVec2FMake(float x, float y);
_VelmVec3 VelmVec3Make(int32_t x, int32_t y, int32_t z);
_VelmVec3F VelmVec3FMake(float x, float y, float z);
_VelmVec4 VelmVec4Make(int32_t x, int32_t y, int32_t z, int32_t w);
_VelmVec4F VelmVec4FMake(float x, float y, float z, float w);
_VelmTriangle VelmTriangleMake(_VelmPoint p0, _VelmPoint p1, _VelmPoint p2);
_VelmTriangleF VelmTriangleFMake(_VelmPointF p0, _VelmPointF p1, _VelmPointF p2);
_VelmPointF VelmPointToVelmPointF(_VelmPoint p);
_VelmPoint VelmPointFToVelmPointISQ(_VelmPointF p);
_VelmPointF VelmPointFToVelmPointFISQ(_VelmPointF p);

// Arithmetic.
_VelmPoint VelmPointAdd(_VelmPoint a, _VelmPoint b);
_VelmPointF VelmPointFAdd(_VelmPointF a, _VelmPointF b);
_VelmVec2 VelmVec2Add(_VelmVec2 a, _VelmVec2 b);
_VelmVec2F VelmVec2FAdd(_VelmVec2F a, _VelmVec2F b);
_VelmPoint VelmPointSub(_VelmPoint a, _VelmPoint b);
_VelmPointF VelmPointFSub(_VelmPointF a, _VelmPointF b);
_VelmVec2 VelmVec2Sub(_VelmVec2 a, _VelmVec2 b);
_VelmVec2F VelmVec2FSub(_VelmVec2F a, _VelmVec2F b);
_VelmPoint VelmPointMul(_VelmPoint a, _VelmPoint b);
_VelmPointF VelmPointFMul(_VelmPointF a, _VelmPointF b);
_VelmVec2 VelmVec2Mul(_VelmVec2 a, _VelmVec2 b);
_VelmVec2F VelmVec2FMul(_VelmVec2F a, _VelmVec2F b);
_VelmPoint VelmPointDiv(_VelmPoint a, _VelmPoint b);
_VelmVec2 VelmVec2Div(_VelmVec2 a, _VelmVec2 b);
_VelmPointF VelmPointFDiv(_VelmPointF a, _VelmPointF b);
_VelmVec2F VelmVec2FDiv(_VelmVec2F a, _VelmVec2F b);
_VelmPointF VelmPointFScale(_VelmPointF p, float s);
_VelmPointF VelmPointFZoom(_VelmPointF p, float from, float to);
_VelmPointF VelmPointFMidPoint(_VelmPointF a, _VelmPointF b);
bool VelmPointEqual(_VelmPoint a, _VelmPoint b);
bool VelmPointFEqual(_VelmPointF a, _VelmPointF b);
float VelmPointDistance(_VelmPoint a, _VelmPoint b);
float VelmPointFDistance(_VelmPointF a, _VelmPointF b);
float VelmPointFDistance2(_VelmPointF a, _VelmPointF b);
int32_t VelmVec2Determinant(_VelmVec2 a, _VelmVec2 b);
float VelmVec2FDeterminant(_VelmVec2F a, _VelmVec2F b);
float VelmVec2FCross(_VelmVec2F a, _VelmVec2F b);
float VelmVec2FDot(_VelmVec2F a, _VelmVec2F b);
float VelmVec2FLength(_VelmVec2F v);
_VelmVec2F VelmVec2FNorm(_VelmVec2F v);
bool VelmVec2FIsZero(_VelmVec2F v);
bool VelmVec2FIsInfinite(_VelmVec2F v);
_VelmVec2 VelmLineVec2Make(_VelmPoint a, _VelmPoint b);
_VelmVec2F VelmLineVec2FMake(_VelmPointF a, _VelmPointF b);
_VelmVec2F VelmLineVec2FNormal(_VelmVec2F v);

// Containment and lines.
bool VelmPointInRect(_VelmPoint p, _VelmRect r);
bool VelmPointFInRectF(_VelmPointF p, _VelmRectF r);
bool VelmPointFInRectFArea(_VelmPointF p, _VelmRectF r, float tolerance);
bool VelmPointOnLine(_VelmPoint p, _VelmPoint a, _VelmPoint b);
bool VelmPointFOnLineF(_VelmPointF p, _VelmPointF a, _VelmPointF b);
float VelmPointFDistanceFromPointToLine(_VelmPointF a, _VelmPointF b, _VelmPointF p);

// Triangles.
int32_t VelmTriangleArea(_VelmTriangle t);
bool VelmTriangleIsEmpty(_VelmTriangle t);
float VelmTriangleFArea(_VelmTriangleF t);
bool VelmTriangleFIsEmpty(_VelmTriangleF t);
bool VelmPointFInTriangle(_VelmPointF p, _VelmTriangleF t);

// Preview scene. Null scene pointers are ignored (getters answer 0).
VelmPreviewScene VelmPreviewSceneIdentity();
void VelmPreviewSceneSetMag(VelmPreviewScene* scene, float mag);
void VelmPreviewSceneNormalizeToMag(VelmPreviewScene* scene, float magX, float magY);
int32_t VelmPreviewSceneGetTopRow(const VelmPreviewScene* scene);
int32_t VelmPreviewSceneGetBottomRow(const VelmPreviewScene* scene);
int32_t VelmPreviewSceneGetLeftCol(const VelmPreviewScene* scene);
int32_t VelmPreviewSceneGetRightCol(const VelmPreviewScene* scene);
int32_t VelmPreviewSceneGetNumRows(const VelmPreviewScene* scene);
int32_t VelmPreviewSceneGetNumCols(const VelmPreviewScene* scene);
_VelmRect VelmPreviewSceneGetVelmRect(const VelmPreviewScene* scene);
bool VelmPreviewSceneIsEqual(const VelmPreviewScene* a, const VelmPreviewScene* b);

// Orientation.
VelmOrientation VelmOrientationIdentity();
bool VelmOrientationEqual(const VelmOrientation* a, const VelmOrientation* b);

// Mapping between frames and through matrices.
_VelmPointF VelmPointFCreateResIndependent(_VelmPointF p, _VelmRectF frame);
_VelmPointF VelmPointFFromResIndependent(_VelmPointF p, _VelmRectF frame);
_VelmPointF VelmPointFCreateMappedPoint(_VelmPointF p, _VelmRectF from, _VelmRectF to);
_VelmPointF VelmMatrix4x4FMapVelmPointF(_VelmPointF p, _VelmMatrix4x4F m);
_VelmRectF VelmMatrix4x4FMapVelmRectF(_VelmRectF r, _VelmMatrix4x4F m);
