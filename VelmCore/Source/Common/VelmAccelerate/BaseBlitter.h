#pragma once
// The separable two-pass resampler behind the built-in blitters. Setup computes, for every
// destination column and row, which source samples contribute and with what normalised
// weight; a blit walks the destination in tiles of 256 x 128 pixels, filters the source rows a tile
// needs horizontally into an intermediate buffer of samples of the pixel type (held as floats),
// and filters that buffer vertically into the destination.
#include <stdint.h>

#include "BlitBuffer.h"
#include "BlitFilter.h"
#include "BlitKernels.h"
#include "CBlitter.h"

template <class T, int N, class Filter>
class BaseBlitter : public CBlitter, private Filter {
 public:
  BaseBlitter();
  ~BaseBlitter() override;

  VelmErrorStatus setup(_VelmRect src, _VelmRect dst, unsigned int channels, unsigned int bits,
                        VelmAccelerateBlitMode mode) override;
  VelmErrorStatus getROI(_VelmRect dst, _VelmRect& srcROI, _VelmRect& srcFilterROI) override;
  VelmErrorStatus blit(unsigned char* src, unsigned int srcRowBytes, _VelmRect srcROI, _VelmRect srcFilterROI,
                       unsigned char* dst, unsigned int dstRowBytes, _VelmRect dstRect) override;

  // Runs the multiply-add kernels of level from now on; false (and no change) when this
  // processor lacks it. The best level is chosen at construction.
  bool useKernelLevel(BlitKernelLevel level);

  // Edge of the destination tiles.
  static constexpr int64_t kTileWidth = 256;
  static constexpr int64_t kTileHeight = 128;

 protected:
  // Source rectangles for the destination rectangle (x, y, w, h): the pixels its centres
  // map onto and the pixels the filter reads, both clipped to the source.
  struct SourceRegion {
    int64_t x, y, width, height;
    int64_t filterX, filterY, filterWidth, filterHeight;
  };

  VelmErrorStatus begin(int64_t srcWidth, int64_t srcHeight, int64_t dstWidth, int64_t dstHeight,
                        VelmAccelerateBlitMode mode);
  void end();
  SourceRegion sourceROI(int64_t x, int64_t y, int64_t w, int64_t h) const;
  VelmErrorStatus resizeFast(const T* src, int64_t srcStride, int64_t srcX, int64_t srcY, T* dst, int64_t dstStride,
                             int64_t x, int64_t y, int64_t w, int64_t h);
  VelmErrorStatus resize(const T* src, int64_t srcStride, int64_t srcX, int64_t srcY, T* dst, int64_t dstStride,
                         int64_t x, int64_t y, int64_t w, int64_t h);

 private:
  struct Axis {
    float scale = 0.0f;        // destination size / source size
    float filterScale = 0.0f;  // 1 / scale when reducing, else 1
    float support = 0.0f;      // filterScale * radius
    int64_t taps = 0;          // ceil(2 * support + 1)
    int64_t srcSize = 0;
    int64_t dstSize = 0;
    BlitBuffer<float> weights;  // taps rows of weightStride floats (dstSize * N, padded)
    int64_t weightStride = 0;
    BlitBuffer<int64_t> indices;  // dstSize x taps sample offsets, pixel-major
  };

  VelmErrorStatus prepareAxis(Axis& axis, int64_t srcSize, int64_t dstSize, float (*filter)(float), float radius);
  static void filterContributions(Axis& axis, float (*filter)(float));
  void releaseAxis(Axis& axis);

  Axis fX;
  Axis fY;
  BlitBuffer<float> fIntermediate;
  BlitBuffer<const float*> fLineRows;
  BlitBuffer<float> fLineWeights;
  const BlitKernels<T>* fKernels = nullptr;
};

#define VELM_BASE_BLITTER_INSTANCES(T)                      \
  extern template class BaseBlitter<T, 1, BlitFilter<T, 1, kSIMDSSE41>>; \
  extern template class BaseBlitter<T, 2, BlitFilter<T, 2, kSIMDSSE41>>; \
  extern template class BaseBlitter<T, 3, BlitFilter<T, 3, kSIMDSSE41>>; \
  extern template class BaseBlitter<T, 4, BlitFilter<T, 4, kSIMDSSE41>>;
VELM_BASE_BLITTER_INSTANCES(unsigned char)
VELM_BASE_BLITTER_INSTANCES(unsigned short)
#undef VELM_BASE_BLITTER_INSTANCES
