#pragma once
// The multiply-add kernels of the built-in resampler, for unsigned 8-bit and 16-bit samples,
// in a plain version and in versions for SSE4.1 and AVX2 that are chosen at run time.
//
// Every version computes each output sample the same way: an accumulator starts at 0 and
// takes float(sample of tap t) * weight of tap t for t = 0, 1, ... in order, each product and
// sum rounded to single precision; the sum is clamped to [0, maximum of the type] and
// truncated toward zero. The versions therefore give identical results.
#include <stdint.h>

#include "VelmCoreExport.h"

enum class BlitKernelLevel : int { kScalar = 0, kSSE41 = 1, kAVX2 = 2 };

template <class T>
struct BlitKernels {
  // Row pass: out[k] for k < length from the samples gathered[t * length + k] and the weights
  // weights[t][k]. length is a whole number of 16-byte blocks of T; out holds length samples.
  void (*rowTaps)(const T* gathered, int64_t length, int64_t taps, const float* const* weights, T* out);
  // Line pass: out[k] for k < count from the samples rows[t][k] and one weight per tap,
  // weights[t]. Exactly count samples are written.
  void (*lineTaps)(const T* const* rows, const float* weights, int64_t taps, int64_t count, T* out);
};

// Whether this processor runs the kernels of level.
VELM_EXPORT bool BlitKernelLevelSupported(BlitKernelLevel level);
// The fastest level this processor runs.
VELM_EXPORT BlitKernelLevel BlitKernelBestLevel();
// The kernels of level (which the caller has found supported).
VELM_EXPORT const BlitKernels<uint8_t>& BlitKernels8(BlitKernelLevel level);
VELM_EXPORT const BlitKernels<uint16_t>& BlitKernels16(BlitKernelLevel level);
