#pragma once
// Internal helpers of the processing images: the memory region they work on and the
// two-worker fill of a region with one sample value.
#include <stddef.h>

#include "VelmGenImage.h"
#include "VelmRowWorkers.h"

// The normalised memory region; the zero rectangle without a buffer or memory region.
inline zRect VelmMemoryRegion(const VelmGenImage& image) {
  return image.HasMemory() ? image.buffer->memRoi.Normalized() : zRect();
}

// Bytes of one row of region, all channels.
inline size_t VelmRunBytes(const VelmGenImage& image, const zRect& region) {
  return static_cast<size_t>(region.Width()) * static_cast<size_t>(image.buffer->pixelBytes);
}

// Every sample of region (inside the memory region) becomes value, on the two workers;
// rows of a worker that cannot start run on the calling thread.
template <typename T>
void VelmFillRegion(const VelmGenImage& image, const zRect& region, T value) {
  const size_t run = static_cast<size_t>(region.Width()) * static_cast<size_t>(image.buffer->channels);
  VelmRunRowWorkers(
      region.top, region.bottom,
      [&](int first, int end) {
        for (int row = first; row < end; ++row) {
          T* samples = reinterpret_cast<T*>(image.Address(row, region.left));
          for (size_t i = 0; i < run; ++i) samples[i] = value;
        }
      },
      true);
}
