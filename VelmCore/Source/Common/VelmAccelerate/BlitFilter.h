#pragma once
// The horizontal pass of the built-in resampler over one tile. The source window the tile
// needs is first turned on its side (one line per source column, holding that column's
// samples of every row of the window), so that each output column becomes a sum of whole
// source lines weighted by one number per tap: no per-sample gathering. The result is turned
// upright again into the caller's intermediate rows. Its buffers grow on demand and are kept
// between calls.
#include <stdint.h>
#include <string.h>

#include <algorithm>

#include "BlitBuffer.h"
#include "BlitKernels.h"

// Instruction-set level of the resampler's vector code: SSE4.1 and above, chosen at run time.
enum SIMD : int { kSIMDSSE41 = 1 };

template <class T, int N, SIMD Level>
class BlitFilter {
 public:
  // The kernels take lines of whole blocks of this many samples.
  static constexpr int64_t kLineBlock = 16;
  // How many rows ahead the source is prefetched: its rows are far apart in memory.
  static constexpr int64_t kPrefetchRows = 8;
  // Source rows turned on their side at a time.
  static constexpr int64_t kBandRows = 128;

  static int64_t roundUp(int64_t n, int64_t block) { return (n + block - 1) / block * block; }

  // Filters source rows fy .. fy + fh - 1, read from source columns fx .. fx + fw - 1, into
  // output columns x .. x + w - 1: row r of the result goes to out + r * outStride (w * N values:
  // whole numbers in the range of T, see BlitKernels; out has room for fh + kLineBlock rows, as
  // the rows after fh may receive values of the padding). src addresses source pixel (srcX, srcY)
  // and rows are srcStride samples apart. Tap t of output column i reads source position
  // indices[i * taps + t] / N with weight weights[t * weightStride + i * N]; taps of weight 0
  // add nothing and are skipped. The rows are done in bands, so that the source window turned
  // on its side stays small however far the source is reduced. False when a buffer cannot grow.
  bool filter(const BlitKernels<T>& kernels, const T* src, int64_t srcStride, int64_t srcX, int64_t srcY, int64_t fx,
              int64_t fw, int64_t fy, int64_t fh, int64_t x, int64_t w, const float* weights, int64_t weightStride,
              const int64_t* indices, int64_t taps, float* out, int64_t outStride) {
    const int64_t lineLength = roundUp(std::min(fh, kBandRows) * N, kLineBlock);
    int64_t columnSamples = 0, filteredSamples = 0, tableSize = 0;
    if (__builtin_mul_overflow(fw, lineLength, &columnSamples) ||
        __builtin_mul_overflow(N == 4 ? 0 : w, lineLength, &filteredSamples) ||
        __builtin_mul_overflow(w, taps, &tableSize))
      return false;
    if (!fColumns.reserve(static_cast<size_t>(columnSamples)) ||
        !fFiltered.reserve(static_cast<size_t>(filteredSamples)) || !fLines.reserve(static_cast<size_t>(tableSize)) ||
        !fLineWeights.reserve(static_cast<size_t>(tableSize)) || !fTapCounts.reserve(static_cast<size_t>(w)))
      return false;
    T* columns = fColumns.data();
    float* filtered = fFiltered.data();

    // Each output column's taps: the source lines it sums and their weights.
    const T** lines = fLines.data();
    float* lineWeights = fLineWeights.data();
    int64_t* tapCounts = fTapCounts.data();
    for (int64_t i = 0; i < w; ++i) {
      const int64_t column = x + i;
      const int64_t* index = indices + column * taps;
      int64_t live = 0;
      for (int64_t t = 0; t < taps; ++t) {
        const float weight = weights[t * weightStride + column * N];
        if (weight == 0.0f) continue;
        lines[i * taps + live] = columns + (index[t] / N - fx) * lineLength;
        lineWeights[i * taps + live] = weight;
        ++live;
      }
      tapCounts[i] = live;
    }

    for (int64_t b0 = 0; b0 < fh; b0 += kBandRows) {
      const int64_t rows = std::min(kBandRows, fh - b0);
      const int64_t count = roundUp(rows * N, kLineBlock);
      turnSourceOnItsSide(kernels, src, srcStride, srcX, srcY, fx, fw, fy + b0, rows, count, columns, lineLength);
      float* band = out + b0 * outStride;
      // Four channels: each pixel's values go straight to their row. Otherwise the filtered
      // columns are turned upright after.
      if constexpr (N == 4) {
        kernels.columnTaps(lines, lineWeights, tapCounts, taps, w, count, band, N, outStride);
      } else {
        kernels.columnTaps(lines, lineWeights, tapCounts, taps, w, count, filtered, lineLength, 4);
        constexpr int64_t kRowBlock = 16;
        for (int64_t r0 = 0; r0 < rows; r0 += kRowBlock) {
          const int64_t r1 = std::min(rows, r0 + kRowBlock);
          for (int64_t i = 0; i < w; ++i) {
            const float* from = filtered + i * lineLength;
            for (int64_t r = r0; r < r1; ++r) memcpy(band + r * outStride + i * N, from + r * N, sizeof(float) * N);
          }
        }
      }
    }
    return true;
  }

 private:
  // columns + p * lineLength holds source column fx + p of rows fy .. fy + fh - 1, then zeros
  // up to count samples.
  static void turnSourceOnItsSide(const BlitKernels<T>& kernels, const T* src, int64_t srcStride, int64_t srcX,
                                  int64_t srcY, int64_t fx, int64_t fw, int64_t fy, int64_t fh, int64_t count,
                                  T* columns, int64_t lineLength) {
    constexpr int64_t kRowBlock = 8;
    constexpr bool kFourBytePixels = N * sizeof(T) == 4;
    const int64_t spanBytes = fw * N * int64_t{sizeof(T)};
    const T* first = src + (fy - srcY) * srcStride + (fx - srcX) * N;
    for (int64_t r0 = 0; r0 < fh; r0 += kRowBlock) {
      const int64_t rows = std::min(kRowBlock, fh - r0);
      for (int64_t r = r0 + kPrefetchRows; r < std::min(fh, r0 + kPrefetchRows + kRowBlock); ++r) {
        const char* ahead = reinterpret_cast<const char*>(first + r * srcStride);
        for (int64_t b = 0; b < spanBytes; b += 64) __builtin_prefetch(ahead + b);
      }
      if constexpr (kFourBytePixels) {
        kernels.turn32(reinterpret_cast<const uint8_t*>(first + r0 * srcStride), srcStride * int64_t{sizeof(T)}, rows,
                       fw, reinterpret_cast<uint8_t*>(columns + r0 * N), lineLength * int64_t{sizeof(T)});
      } else {
        const T* row[kRowBlock];
        for (int64_t k = 0; k < rows; ++k) row[k] = first + (r0 + k) * srcStride;
        for (int64_t p = 0; p < fw; ++p) {
          T* line = columns + p * lineLength + r0 * N;
          for (int64_t k = 0; k < rows; ++k) memcpy(line + k * N, row[k] + p * N, sizeof(T) * N);
        }
      }
    }
    for (int64_t p = 0; p < fw; ++p)
      memset(static_cast<void*>(columns + p * lineLength + fh * N), 0, sizeof(T) * (count - fh * N));
  }

  BlitBuffer<T> fColumns;
  BlitBuffer<float> fFiltered;
  BlitBuffer<const T*> fLines;
  BlitBuffer<float> fLineWeights;
  BlitBuffer<int64_t> fTapCounts;
};
