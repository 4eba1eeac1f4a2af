#include "BaseBlitter.h"

#include <math.h>

#include <algorithm>

#include "BlitterFilters.h"

namespace {

template <class T>
const BlitKernels<T>& KernelsFor(BlitKernelLevel level) {
  if constexpr (sizeof(T) == 1)
    return BlitKernels8(level);
  else
    return BlitKernels16(level);
}

// Centre of destination pixel i in source coordinates.
inline float Centre(int64_t i, float scale) { return (static_cast<float>(i) + 0.5f) / scale - 0.5f; }

inline int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// Asks for the cache lines of [p, p + bytes) with the intent to write them (a no-op on
// processors without the instruction).
inline void PrefetchForWriting(const void* p, int64_t bytes) {
  const char* c = static_cast<const char*>(p);
  for (int64_t b = 0; b < bytes; b += 64) asm volatile("prefetchw %0" : : "m"(c[b]));
}

// Destination rows are far apart in memory; their lines are requested this many rows ahead.
constexpr int64_t kPrefetchDestinationRows = 4;

}  // namespace

template <class T, int N, class Filter>
BaseBlitter<T, N, Filter>::BaseBlitter() : fKernels(&KernelsFor<T>(BlitKernelBestLevel())) {}

template <class T, int N, class Filter>
BaseBlitter<T, N, Filter>::~BaseBlitter() {
  end();
}

template <class T, int N, class Filter>
bool BaseBlitter<T, N, Filter>::useKernelLevel(BlitKernelLevel level) {
  if (!BlitKernelLevelSupported(level)) return false;
  fKernels = &KernelsFor<T>(level);
  return true;
}

template <class T, int N, class Filter>
VelmErrorStatus BaseBlitter<T, N, Filter>::setup(_VelmRect src, _VelmRect dst, unsigned int channels,
                                                 unsigned int bits, VelmAccelerateBlitMode mode) {
  if (channels != static_cast<unsigned>(N) || bits != 8 * sizeof(T)) return VELM_TRAIL(kVelmErrBadParameter);
  if (src.x != 0 || src.y != 0 || dst.x != 0 || dst.y != 0) return VELM_TRAIL(kVelmErrBadParameter);
  if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0)
    return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(begin(src.width, src.height, dst.width, dst.height, mode));
  return kVelmNoErr;
}

template <class T, int N, class Filter>
VelmErrorStatus BaseBlitter<T, N, Filter>::begin(int64_t srcWidth, int64_t srcHeight, int64_t dstWidth,
                                                 int64_t dstHeight, VelmAccelerateBlitMode mode) {
  end();
  BlitterFilterProc filter = nullptr;
  float radius = 0.0f;
  if (!BlitterFilterForMode(mode, &filter, &radius)) return VELM_TRAIL(kVelmErrBadParameter);
  VELM_TRY(prepareAxis(fX, srcWidth, dstWidth, filter, radius));
  VELM_TRY(prepareAxis(fY, srcHeight, dstHeight, filter, radius));
  return kVelmNoErr;
}

template <class T, int N, class Filter>
VelmErrorStatus BaseBlitter<T, N, Filter>::prepareAxis(Axis& axis, int64_t srcSize, int64_t dstSize,
                                                       float (*filter)(float), float radius) {
  axis.scale = static_cast<float>(dstSize) / static_cast<float>(srcSize);
  axis.filterScale = axis.scale < 1.0f ? 1.0f / axis.scale : 1.0f;
  axis.support = axis.filterScale * radius;
  axis.taps = static_cast<int64_t>(ceilf(2.0f * axis.support + 1.0f));
  axis.srcSize = srcSize;
  axis.dstSize = dstSize;

  int64_t tableLength = 0;
  int64_t indexCount = 0;
  axis.weightStride = Filter::roundUp(dstSize * N, 16);
  if (__builtin_mul_overflow(axis.taps, axis.weightStride, &tableLength) ||
      __builtin_mul_overflow(axis.taps, dstSize, &indexCount))
    return VELM_TRAIL(kVelmErrOutOfMemory);
  if (!axis.weights.allocateZeroed(static_cast<size_t>(tableLength)) ||
      !axis.indices.reserve(static_cast<size_t>(indexCount)))
    return VELM_TRAIL(kVelmErrOutOfMemory);
  filterContributions(axis, filter);
  return kVelmNoErr;
}

template <class T, int N, class Filter>
void BaseBlitter<T, N, Filter>::filterContributions(Axis& axis, float (*filter)(float)) {
  const int64_t taps = axis.taps;
  const int64_t stride = axis.weightStride;
  const int64_t last = axis.srcSize - 1;
  float* weights = axis.weights.data();
  int64_t* indices = axis.indices.data();
  std::fill(indices, indices + axis.dstSize * taps, int64_t{-1});

  for (int64_t i = 0; i < axis.dstSize; ++i) {
    const float c = Centre(i, axis.scale);
    const int64_t left = static_cast<int64_t>(floorf(c - axis.support));
    const int64_t right = static_cast<int64_t>(ceilf(c + axis.support));
    int64_t* pixelIndices = indices + i * taps;
    float sum = 0.0f;
    for (int64_t j = left; j < right && j - left < taps; ++j) {
      const int64_t k = j - left;
      const float w = filter((c - static_cast<float>(j)) / axis.filterScale);
      pixelIndices[k] = Clamp(j, 0, last) * N;
      for (int ch = 0; ch < N; ++ch) weights[k * stride + i * N + ch] = w;
      sum += w;
    }
    const float norm = sum > 0.0f ? 1.0f / sum : 0.0f;
    const int64_t first = Clamp(left, 0, last) * N;
    for (int64_t k = 0; k < taps; ++k) {
      for (int ch = 0; ch < N; ++ch) weights[k * stride + i * N + ch] *= norm;
      pixelIndices[k] = std::max(pixelIndices[k], first);
    }
  }
}

template <class T, int N, class Filter>
void BaseBlitter<T, N, Filter>::releaseAxis(Axis& axis) {
  axis.weights.reset();
  axis.indices.reset();
  axis.taps = 0;
}

template <class T, int N, class Filter>
void BaseBlitter<T, N, Filter>::end() {
  releaseAxis(fX);
  releaseAxis(fY);
  fIntermediate.reset();
}

template <class T, int N, class Filter>
typename BaseBlitter<T, N, Filter>::SourceRegion BaseBlitter<T, N, Filter>::sourceROI(int64_t x, int64_t y,
                                                                                      int64_t w, int64_t h) const {
  const float cx0 = Centre(x, fX.scale);
  const float cx1 = Centre(x + w, fX.scale);
  const float cy0 = Centre(y, fY.scale);
  const float cy1 = Centre(y + h, fY.scale);
  SourceRegion r;
  r.x = std::max<int64_t>(static_cast<int64_t>(floorf(cx0)), 0);
  r.width = std::min<int64_t>(fX.srcSize - 1, static_cast<int64_t>(ceilf(cx1))) - r.x + 1;
  r.y = std::max<int64_t>(static_cast<int64_t>(floorf(cy0)), 0);
  r.height = std::min<int64_t>(fY.srcSize - 1, static_cast<int64_t>(ceilf(cy1))) - r.y + 1;
  r.filterX = std::max<int64_t>(static_cast<int64_t>(floorf(cx0 - fX.support)), 0);
  r.filterWidth = std::min<int64_t>(fX.srcSize - 1, static_cast<int64_t>(ceilf(cx1 + fX.support))) - r.filterX + 1;
  r.filterY = std::max<int64_t>(static_cast<int64_t>(floorf(cy0 - fY.support)), 0);
  r.filterHeight =
      std::min<int64_t>(fY.srcSize - 1, static_cast<int64_t>(ceilf(cy1 + fY.support))) - r.filterY + 1;
  return r;
}

template <class T, int N, class Filter>
VelmErrorStatus BaseBlitter<T, N, Filter>::getROI(_VelmRect dst, _VelmRect& srcROI, _VelmRect& srcFilterROI) {
  const SourceRegion r = sourceROI(dst.x, dst.y, dst.width, dst.height);
  srcROI = {static_cast<int32_t>(r.x), static_cast<int32_t>(r.y), static_cast<int32_t>(r.width),
            static_cast<int32_t>(r.height)};
  srcFilterROI = {static_cast<int32_t>(r.filterX), static_cast<int32_t>(r.filterY),
                  static_cast<int32_t>(r.filterWidth), static_cast<int32_t>(r.filterHeight)};
  return kVelmNoErr;
}

template <class T, int N, class Filter>
VelmErrorStatus BaseBlitter<T, N, Filter>::blit(unsigned char* src, unsigned int srcRowBytes, _VelmRect /*srcROI*/,
                                                _VelmRect srcFilterROI, unsigned char* dst, unsigned int dstRowBytes,
                                                _VelmRect dstRect) {
  if (fX.taps == 0) return VELM_TRAIL(kVelmErrCannotOperate);
  if (dstRect.width <= 0 || dstRect.height <= 0) return kVelmNoErr;
  if (!src || !dst) return VELM_TRAIL(kVelmErrBadParameter);
  if (srcRowBytes % sizeof(T) != 0 || dstRowBytes % sizeof(T) != 0) return VELM_TRAIL(kVelmErrBadParameter);
  // The rectangle must lie in the destination, and the source buffer must hold what it needs.
  const int64_t x = dstRect.x, y = dstRect.y, w = dstRect.width, h = dstRect.height;
  if (x < 0 || y < 0 || x + w > fX.dstSize || y + h > fY.dstSize) return VELM_TRAIL(kVelmErrBadParameter);
  const SourceRegion need = sourceROI(x, y, w, h);
  if (need.filterX < srcFilterROI.x || need.filterY < srcFilterROI.y ||
      need.filterX + need.filterWidth > int64_t{srcFilterROI.x} + srcFilterROI.width ||
      need.filterY + need.filterHeight > int64_t{srcFilterROI.y} + srcFilterROI.height)
    return VELM_TRAIL(kVelmErrBadParameter);

  VELM_TRY(resizeFast(reinterpret_cast<const T*>(src), srcRowBytes / sizeof(T), srcFilterROI.x, srcFilterROI.y,
                      reinterpret_cast<T*>(dst), dstRowBytes / sizeof(T), x, y, w, h));
  return kVelmNoErr;
}

template <class T, int N, class Filter>
VelmErrorStatus BaseBlitter<T, N, Filter>::resizeFast(const T* src, int64_t srcStride, int64_t srcX, int64_t srcY,
                                                      T* dst, int64_t dstStride, int64_t x, int64_t y, int64_t w,
                                                      int64_t h) {
  for (int64_t y0 = 0; y0 < h; y0 += kTileHeight) {
    for (int64_t x0 = 0; x0 < w; x0 += kTileWidth) {
      T* tile = dst + y0 * dstStride + x0 * N;
      VELM_TRY(resize(src, srcStride, srcX, srcY, tile, dstStride, x + x0, y + y0, std::min(kTileWidth, w - x0),
                      std::min(kTileHeight, h - y0)));
    }
  }
  return kVelmNoErr;
}

// One tile: src addresses source pixel (srcX, srcY), dst destination pixel (x, y).
template <class T, int N, class Filter>
VelmErrorStatus BaseBlitter<T, N, Filter>::resize(const T* src, int64_t srcStride, int64_t srcX, int64_t srcY,
                                                  T* dst, int64_t dstStride, int64_t x, int64_t y, int64_t w,
                                                  int64_t h) {
  const SourceRegion region = sourceROI(x, y, w, h);
  const int64_t fy = region.filterY;
  const int64_t fh = region.filterHeight;
  // Rows a power of two apart would share cache sets: one block of slack between them.
  const int64_t rowLength = Filter::roundUp(w * N, 16) + 16;
  // The horizontal pass may write a few rows of padding after the fh rows.
  if (!fIntermediate.reserve(static_cast<size_t>((fh + Filter::kLineBlock) * rowLength)))
    return VELM_TRAIL(kVelmErrOutOfMemory);
  float* intermediate = fIntermediate.data();

  // Horizontal pass: the source rows of the tile into the intermediate rows.
  if (!Filter::filter(*fKernels, src, srcStride, srcX, srcY, region.filterX, region.filterWidth, fy, fh, x, w,
                      fX.weights.data(), fX.weightStride, fX.indices.data(), fX.taps, intermediate, rowLength))
    return VELM_TRAIL(kVelmErrOutOfMemory);

  // Vertical pass: each destination row from the intermediate rows of its taps.
  if (!fLineRows.reserve(static_cast<size_t>(fY.taps)) || !fLineWeights.reserve(static_cast<size_t>(fY.taps)))
    return VELM_TRAIL(kVelmErrOutOfMemory);
  const float** rows = fLineRows.data();
  float* weights = fLineWeights.data();
  for (int64_t i = 0; i < h; ++i) {
    const int64_t dy = y + i;
    const int64_t* indices = fY.indices.data() + dy * fY.taps;
    int64_t live = 0;
    for (int64_t t = 0; t < fY.taps; ++t) {
      const float weight = fY.weights.data()[t * fY.weightStride + dy * N];
      if (weight == 0.0f) continue;  // adds nothing to the sum
      rows[live] = intermediate + (indices[t] / N - fy) * rowLength;
      weights[live] = weight;
      ++live;
    }
    if (i + kPrefetchDestinationRows < h)
      PrefetchForWriting(dst + (i + kPrefetchDestinationRows) * dstStride, w * N * int64_t{sizeof(T)});
    fKernels->lineTaps(rows, weights, live, w * N, dst + i * dstStride);
  }
  return kVelmNoErr;
}

#define VELM_BASE_BLITTER_INSTANCES(T)                               \
  template class BaseBlitter<T, 1, BlitFilter<T, 1, kSIMDSSE41>>; \
  template class BaseBlitter<T, 2, BlitFilter<T, 2, kSIMDSSE41>>; \
  template class BaseBlitter<T, 3, BlitFilter<T, 3, kSIMDSSE41>>; \
  template class BaseBlitter<T, 4, BlitFilter<T, 4, kSIMDSSE41>>;
VELM_BASE_BLITTER_INSTANCES(unsigned char)
VELM_BASE_BLITTER_INSTANCES(unsigned short)
