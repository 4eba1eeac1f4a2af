#pragma once
// The multiply-add kernels of the built-in resampler, for unsigned 8-bit and 16-bit samples,
// in a plain version and in versions for SSE4.1, AVX2 and AVX-512 that are chosen at run time.
//
// Every version computes each output sample the same way: an accumulator starts at 0 and
// takes sample of tap t * weight of tap t for t = 0, 1, ... in order, each product and sum
// rounded to single precision; the sum is clamped to [0, maximum of the sample type] and
// truncated toward zero. The versions therefore give identical results.
//
// The column pass (the first, horizontal one) stores its samples as floats holding those whole
// numbers (exactly the values of the sample type), so that the line pass (the second, vertical
// one) reads them without converting again.
#include <stdint.h>

#include "VelmCore/VelmCoreExport.h"

enum class BlitKernelLevel : int { kScalar = 0, kSSE41 = 1, kAVX2 = 2, kAVX512 = 3 };

template <class T>
struct BlitKernels {
  // Column pass over several columns: value k < count of column i < columns is the sum over
  // its taps t < tapCounts[i] of lines[i * tapStride + t][k] * weights[i * tapStride + t].
  // count is a whole number of 16-sample blocks. Value k of column i goes to
  // out[i * columnStep + (k / 4) * groupStride + k % 4]: in groups of four, so that four
  // channels land on their rows directly. The work runs in bands of 64 values across all
  // columns, so that what it writes stays in the cache.
  void (*columnTaps)(const T* const* lines, const float* weights, const int64_t* tapCounts, int64_t tapStride,
                     int64_t columns, int64_t count, float* out, int64_t columnStep, int64_t groupStride);
  // Line pass: out[k] for k < count from the values rows[t][k] (whole numbers in the range of
  // T) and one weight per tap, weights[t]. Exactly count samples are written.
  void (*lineTaps)(const float* const* rows, const float* weights, int64_t taps, int64_t count, T* out);
  // Turns a block of rows x columns 4-byte pixels on its side: pixel (r, c) of src (rows
  // srcStride bytes apart) goes to pixel (c, r) of dst (rows dstStride bytes apart).
  void (*turn32)(const uint8_t* src, int64_t srcStride, int64_t rows, int64_t columns, uint8_t* dst,
                 int64_t dstStride);
};

// Whether this processor runs the kernels of level.
VELM_EXPORT bool BlitKernelLevelSupported(BlitKernelLevel level);
// The fastest level this processor runs.
VELM_EXPORT BlitKernelLevel BlitKernelBestLevel();
// The kernels of level (which the caller has found supported).
VELM_EXPORT const BlitKernels<uint8_t>& BlitKernels8(BlitKernelLevel level);
VELM_EXPORT const BlitKernels<uint16_t>& BlitKernels16(BlitKernelLevel level);
