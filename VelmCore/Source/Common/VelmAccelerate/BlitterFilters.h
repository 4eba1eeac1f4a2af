#pragma once
// The resampling filters of the built-in blitter, in single precision, and their radii.
#include "CBlitter.h"

typedef float (*BlitterFilterProc)(float x);

// 1 - |x| inside radius 1.
VELM_EXPORT float linearFilter(float x);
// Mitchell-Netravali with B = C = 0.5 inside radius 2.
VELM_EXPORT float cubicFilter(float x);
// Lanczos with three lobes inside radius 3; exactly 1 near 0.
VELM_EXPORT float lanczos3Filter(float x);

// The filter and radius of a smoothing mode (1 to 3); false for any other mode.
VELM_EXPORT bool BlitterFilterForMode(VelmAccelerateBlitMode mode, BlitterFilterProc* filter, float* radius);
