#pragma once
// Single-precision dot products, in a plain and an SSE2 version; the two exported
// pointers hold the versions chosen for this processor.
#include "VelmCore/VelmCoreExport.h"
#include "VelmCore/VelmErrorStatus.h"

typedef float (*VelmAccelerateDotProc)(const float* a, const float* b, int n);
typedef void (*VelmAccelerateDot4Proc)(const float* a, const float* const* b, float* out, int n);

VELM_EXTERN_C_BEGIN

// The dot product of a and b over n elements.
VELM_EXPORT extern VelmAccelerateDotProc VelmAccelerateDot;
// out[k] = the dot product of a and b[k] over n elements, for k = 0 to 3.
VELM_EXPORT extern VelmAccelerateDot4Proc VelmAccelerateDot4;

// Points the two pointers at the SSE2 versions when the capability mask has SSE2;
// otherwise leaves them. Always 0.
VELM_EXPORT VelmErrorStatus VelmAccelerateDSPInit(void);

VELM_EXTERN_C_END

// A running sum from element 0 to n - 1.
VELM_EXPORT float dot_cpp(const float* a, const float* b, int n);
// Four four-lane accumulators over blocks of 16 elements, the rest in groups of four into
// the first; the accumulators are added as ((0 + 1) + 2) + 3 and the lanes as
// ((s2 + s3) + s1) + s0. n is a multiple of 4 for the vectors' contract; a last partial
// group is read as if padded with zeros.
VELM_EXPORT float dot_sse2(const float* a, const float* b, int n);
// out[k] += a[i] * b[k][i] for i in order, from 0.
VELM_EXPORT void dot4_cpp(const float* a, const float* const* b, float* out, int n);
// One four-lane accumulator per output over the groups of four, lanes added as
// ((s2 + s3) + s1) + s0, then the last 0 to 3 elements one at a time.
VELM_EXPORT void dot4_sse2(const float* a, const float* const* b, float* out, int n);
