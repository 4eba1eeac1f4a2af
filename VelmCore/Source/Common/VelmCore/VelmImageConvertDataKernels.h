#pragma once
// Half-precision conversion of single samples, in a plain version (VelmImageFloatToHalf and
// VelmImageHalfToFloat, the reference) and one with the processor's F16C instructions, chosen
// at run time. Both round to nearest even and give identical results for every finite value.
#include <stdint.h>

#include "VelmCoreExport.h"

struct ImageHalfKernels {
  uint16_t (*toHalf)(float value);
  float (*fromHalf)(uint16_t half);
};

enum class ImageHalfLevel : int { kScalar = 0, kF16C = 1 };

// Whether this processor runs the kernels of level.
VELM_EXPORT bool ImageHalfLevelSupported(ImageHalfLevel level);
// The kernels of level (which the caller has found supported).
VELM_EXPORT const ImageHalfKernels& ImageHalfKernelsFor(ImageHalfLevel level);
// The fastest kernels this processor runs, chosen once.
VELM_EXPORT const ImageHalfKernels& ImageHalfBestKernels();

// The F16C versions (VelmImageConvertDataF16C.cpp); run them only where F16C is supported.
uint16_t ImageFloatToHalfF16C(float value);
float ImageHalfToFloatF16C(uint16_t half);
